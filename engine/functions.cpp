/*
 * Runs the bodies of scalar user-defined functions and keeps the bookkeeping that triggers need,
 * both reached from inside SQLite through registered callbacks. A translated query calls vt_udf,
 * which goes to callScalar; that finds the compiled form, swaps the function's variables into the
 * session and walks the parsed body, evaluating expressions as prepared SQLite statements. Those
 * statements stay cached between calls and are dropped when the catalogue's generation moves on.
 * The check functions refuse bodies with side effects or misplaced RETURN values. For triggers,
 * temporary capture tables collect old and new rows while a capture's level is above 0, so
 * prepareCapture must come before setCaptureLevel and capturedRows.
 */
#include "functions.h"

#include "control.h"
#include "parser.h"
#include "runtime.h"
#include "sqlerror.h"
#include "textutil.h"
#include "translator.h"

#include <sqlite3.h>

namespace vantiro::engine {

using namespace ast;

namespace {


// SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, which is needed because
// `v` is usually a temporary of the caller.
void setResult(sqlite3_context *ctx, const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null: sqlite3_result_null(ctx); break;
    case Value::Kind::Int: sqlite3_result_int64(ctx, v.asInt()); break;
    case Value::Kind::Real: sqlite3_result_double(ctx, v.asReal()); break;
    case Value::Kind::Text:
        sqlite3_result_text(ctx, v.asText().data(), static_cast<int>(v.asText().size()), SQLITE_TRANSIENT);
        break;
    case Value::Kind::Blob:
        sqlite3_result_blob(ctx, v.asBlob().data(), static_cast<int>(v.asBlob().size()), SQLITE_TRANSIENT);
        break;
    }
}

// vt_udf('database', id, arguments...)
void udfFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *host = static_cast<ModuleHost *>(sqlite3_user_data(ctx));
    // No C++ exception may leave this callback, since its caller is SQLite's C code; both kinds
    // are turned into an error on the context instead.
    try {
        const std::string_view database(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                        static_cast<size_t>(sqlite3_value_bytes(argv[0])));
        const int64_t id = sqlite3_value_int64(argv[1]);
        std::vector<Value> args;
        // The first two arguments name the function, so its own begin at index 2: argc of 5 means
        // three parameters were passed.
        args.reserve(static_cast<size_t>(argc - 2));
        for (int i = 2; i < argc; ++i) args.push_back(argValue(argv[i]));
        setResult(ctx, host->callScalar(database, id, std::move(args)));
    } catch (const SqlError &e) {
        raiseRuntimeError(ctx, e);
    } catch (const std::exception &e) {
        raiseRuntimeError(ctx, SqlError(e.what(), err::General));
    }
}

// Being noreturn, it lets the refusing cases of checkStatements stand without a break.
[[noreturn]] void sideEffect(const std::string &what, int line)
{
    throw SqlError("Invalid use of a side-effecting operator '" + what + "' within a function.", err::SideEffectInFunction, line);
}

// Walks the expression tree depth first and throws at the first NEWID or RAND. A name with a
// qualifier (`parts` not empty) is a user's own function and passes. Null is accepted so that
// callers can hand over optional parts, such as a DECLARE without an initial value.
void checkExpr(const Expr *e)
{
    if (!e) return;
    if (e->kind == ExprKind::Function && e->parts.empty() && (e->text == "NEWID" || e->text == "RAND"))
        sideEffect(lower(e->text), e->line);
    checkExpr(e->left.get());
    checkExpr(e->right.get());
    checkExpr(e->extra.get());
    for (const auto &a : e->args) checkExpr(a.get());
}

// Recurses through IF, WHILE and BEGIN blocks, so a refused statement is found at whatever depth
// it is nested, even in a branch that would not run.
void checkStatements(const std::vector<StmtPtr> &list)
{
    for (const auto &p : list) {
        const Stmt &s = *p;
        switch (s.kind) {
        case StmtKind::Declare:
            for (const auto &d : s.declarations) checkExpr(d.init.get());
            break;
        case StmtKind::SetVariable:
        case StmtKind::Return:
            checkExpr(s.expr.get());
            break;
        case StmtKind::If:
        case StmtKind::While:
            checkExpr(s.expr.get());
            checkStatements(s.body);
            break;
        case StmtKind::Block: checkStatements(s.body); break;
        case StmtKind::Select: {
            for (const auto &spec : s.select->specs) {
                for (const auto &item : spec.items) {
                    // Each item of a SELECT has to assign to a variable; one plain column among
                    // assignments is enough to refuse the statement.
                    if (item.assignTo.empty())
                        throw SqlError("Select statements included within a function cannot return data to a client.",
                                       err::SelectInFunction, s.line);
                    checkExpr(item.expr.get());
                }
                if (!spec.into.empty()) sideEffect("SELECT INTO", s.line);
            }
            break;
        }
        case StmtKind::Break:
        case StmtKind::Continue:
        case StmtKind::Empty:
        case StmtKind::Exec: // refused when it runs (Msg 557), as SQL Server does
            break;
        case StmtKind::Insert: sideEffect("INSERT", s.line);
        case StmtKind::Update: sideEffect("UPDATE", s.line);
        case StmtKind::Delete: sideEffect("DELETE", s.line);
        case StmtKind::Truncate: sideEffect("TRUNCATE TABLE", s.line);
        case StmtKind::Print: sideEffect("PRINT", s.line);
        case StmtKind::Raiserror: sideEffect("RAISERROR", s.line);
        case StmtKind::Throw: sideEffect("THROW", s.line);
        case StmtKind::BeginTran: sideEffect("BEGIN TRANSACTION", s.line);
        case StmtKind::Commit: sideEffect("COMMIT TRANSACTION", s.line);
        case StmtKind::Rollback: sideEffect("ROLLBACK TRANSACTION", s.line);
        case StmtKind::SaveTran: sideEffect("SAVE TRANSACTION", s.line);
        case StmtKind::TryCatch: sideEffect("BEGIN TRY", s.line);
        case StmtKind::SetOption: sideEffect("SET ON/OFF", s.line);
        case StmtKind::Use: sideEffect("USE", s.line);
        // A table variable arrives as a CREATE TABLE statement with a flag set, and gets its own
        // message so that the user is not told about a CREATE TABLE that was not written.
        case StmtKind::CreateTable:
            if (s.tableVariable)
                throw SqlError("The construct 'table variables in functions' is not supported by the embedded engine.",
                               err::NotSupported, s.line);
            sideEffect("CREATE TABLE", s.line);
        // Kinds not listed above are refused, so a new kind of statement stays forbidden in
        // functions until it is given a case here.
        default: sideEffect("DDL", s.line);
        }
    }
}

// A bare RETURN passes; one with a value throws when `inTrigger` is set. The nested bodies are
// searched too, because a RETURN may sit inside a branch, a loop or a TRY block.
void checkReturns(const std::vector<StmtPtr> &list, bool inTrigger)
{
    for (const auto &p : list) {
        if (p->kind == StmtKind::Return && p->expr && inTrigger)
            throw SqlError("A RETURN statement with a return value cannot be used in this context.", err::ReturnValueNotAllowed, p->line);
        if (p->kind == StmtKind::If || p->kind == StmtKind::While || p->kind == StmtKind::Block ||
            p->kind == StmtKind::TryCatch)
            checkReturns(p->body, inTrigger);
    }
}

} // namespace

// Checks the parameter defaults first, then the body. Leading signs are peeled off before the
// test, so `-5` and `+-5` both come down to the literal 5 and pass.
void checkFunctionBody(const Stmt &s)
{
    for (const auto &p : s.procParams) {
        // a parameter's default is a constant
        const Expr *d = p.defaultValue.get();
        while (d && d->kind == ExprKind::Unary && (d->text == "-" || d->text == "+")) d = d->left.get();
        // The message names the token where a constant was expected: the function's name for a
        // call, the variable's name for a variable, and "(" for the rest, so a default of 1+2
        // reports "(".
        if (d && !(d->kind == ExprKind::Null || d->kind == ExprKind::Integer || d->kind == ExprKind::Decimal ||
                   d->kind == ExprKind::Float || d->kind == ExprKind::Money || d->kind == ExprKind::String ||
                   d->kind == ExprKind::BinaryLit))
            throw SqlError("Incorrect syntax near '" +
                               (d->kind == ExprKind::Function ? (d->spelled.empty() ? d->text : d->spelled)
                                                              : d->kind == ExprKind::Variable ? d->text : std::string("(")) +
                               "'.",
                           err::Syntax, s.line);
    }
    // An inline table function is a single SELECT whose rows are its result. The rule on
    // assignment is therefore the reverse of the one in checkStatements: here an item that assigns
    // is refused. There is no statement list to walk, hence the early return.
    if (s.inlineTable) {
        for (const auto &spec : s.select->specs) {
            if (!spec.into.empty()) sideEffect("SELECT INTO", s.line);
            for (const auto &item : spec.items) {
                if (!item.assignTo.empty())
                    throw SqlError("The construct 'variables in an inline table-valued function' is not supported by "
                                   "the embedded engine.",
                                   err::NotSupported, s.line);
                checkExpr(item.expr.get());
            }
        }
        return;
    }
    checkStatements(s.body);
}

// Triggers may change data and print, so the bans of checkStatements do not apply; the one rule is
// that RETURN carries no value.
void checkTriggerBody(const Stmt &s)
{
    checkReturns(s.body, true);
}

// ---- scalar functions ---------------------------------------------------------------------------

// One statement or expression of a function body, translated and prepared.
struct Prepared {
    // Holds the SQL, the parameter names in binding order, the result columns' types and, for a
    // SELECT, the variable that each column is assigned to.
    Translated t;
    std::vector<std::string> keys; // t.params as the variables are kept (lower case)
    bool variableOnly = false;     // "SELECT ?1": the value is the variable's own, read without SQLite
    SqliteStmt st;
    bool busy = false;
};

// Marks a prepared statement as running while it lives; resets it when the run ends.
class Running {
public:
    // Create it before binding and stepping. While it lives, a recursive call that reaches the
    // same body node sees `busy` and takes another form instead of disturbing this one.
    explicit Running(Prepared &prepared) : p_(prepared) { p_.busy = true; }
    ~Running()
    {
        // The reset comes before the flag is cleared, because SQLite refuses to bind parameters on
        // a statement that is still part way through its rows. As a destructor it also runs when a
        // step throws.
        p_.st.reset();
        p_.busy = false;
    }
    // A copy would reset the statement and clear `busy` a second time, possibly in the middle of
    // another run.
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    Prepared &p_;
};

// What is kept of one function between calls. The maps are keyed by the addresses of nodes in the
// parsed body, so they are valid only with this very `def`; when the definition is replaced, the
// whole object must go.
struct ModuleHost::Compiled {
    std::shared_ptr<const ProcedureDef> def;
    std::vector<std::string> paramKeys; // the parameters' names as the variables are kept (lower case)
    // The catalogue generation that `prepared` was translated under; `current` compares it with
    // the catalogue's present one.
    uint64_t generation = 0;
    // per body node, the prepared forms (one for each call of the function running at once)
    std::map<const void *, std::vector<std::unique_ptr<Prepared>>> prepared;
    // These nodes are kept, not rebuilt for each run, because their addresses serve as keys in
    // `prepared` as well.
    std::map<const void *, std::unique_ptr<Expr>> compound; // SET @v op= expr as @v op @__vt_rhs
};

namespace {

// How a statement ended. Anything but Normal stops the enclosing list and travels outwards until a
// loop takes Break or Continue, or the call ends on Return.
enum class Flow { Normal, Break, Continue, Return };

// Runs one call of a scalar function: the body's statements over the function's own variables.
class ScalarCall {
public:
    // The object lives for one call and holds references only; the two maps belong to the
    // function's Compiled, which is how later calls find the statements already prepared.
    ScalarCall(ModuleHost &host, ModuleHost::ErrorMapper &mapError, std::map<const void *, std::vector<std::unique_ptr<Prepared>>> &prepared,
               std::map<const void *, std::unique_ptr<Expr>> &compound)
        : host_(host), st_(host.state()), mapError_(mapError), prepared_(prepared), compound_(compound)
    {
    }

    // Set by RETURN in the expression's own type; callScalar converts it to the declared return
    // type.
    Value result;

    Flow run(const std::vector<StmtPtr> &list)
    {
        for (const auto &p : list) {
            Flow f = statement(*p);
            if (f != Flow::Normal) return f;
        }
        return Flow::Normal;
    }

private:
    enum class Use { Value, Condition, Select };

    // The prepared form of `node`, free for this call.
    Prepared &prepared(const void *node, Use use, const Expr *e, const Select *sel)
    {
        // Takes the first idle form or makes a new one, so the list grows to the deepest recursion
        // seen at this node. With RETURN dbo.f(@n - 1), the outer call holds the first form while
        // the inner one gets a second. The entries are held by pointer, so a reference handed out
        // stays good when a deeper call makes the vector grow.
        auto &list = prepared_[node];
        for (auto &p : list)
            if (!p->busy) return *p;
        auto p = std::make_unique<Prepared>();
        // The translator works on the session as callScalar has set it up, with the function's
        // database and variables in place of the caller's.
        Translator tr(host_.catalog(), st_);
        p->t = use == Use::Value ? tr.value(*e) : use == Use::Condition ? tr.condition(*e) : tr.select(*sel);
        p->keys.reserve(p->t.params.size());
        for (const auto &name : p->t.params) p->keys.push_back(lower(name));
        // RETURN @x and the like come out as "SELECT ?1" with one parameter; `single` then reads
        // the variable directly and saves a round trip through SQLite.
        p->variableOnly = use == Use::Value && p->t.sql == "SELECT ?1" && p->keys.size() == 1;
        try {
            p->st = SqliteStmt(host_.catalog().db(), p->t.sql);
        } catch (const SqliteError &err) {
            throw mapError_(err);
        }
        // The form joins the list only after SQLite has accepted its SQL, so a failure leaves
        // nothing half made for the next call to pick up.
        list.push_back(std::move(p));
        return *list.back();
    }

    void bind(Prepared &p)
    {
        // The statement may use fewer parameters than the translation names, and binding past its
        // count is an error in SQLite, so the lower of the two ends the loop. A variable that is
        // not in scope is bound as NULL.
        size_t used = static_cast<size_t>(sqlite3_bind_parameter_count(p.st.get()));
        for (size_t i = 0; i < p.keys.size() && i < used; ++i) {
            auto it = st_.variables.find(p.keys[i]);
            p.st.bind(static_cast<int>(i + 1), it == st_.variables.end() ? Value::null() : it->second.value);
        }
    }

    // Steps `p` once for a single value.
    Value single(Prepared &p, TypeSpec *sourceType)
    {
        if (p.variableOnly) {
            if (sourceType && !p.t.columns.empty()) *sourceType = p.t.columns[0].info.type;
            auto it = st_.variables.find(p.keys[0]);
            return it == st_.variables.end() ? Value::null() : it->second.value;
        }
        // The order matters: mark as running, bind, step, and read the value before `running` goes
        // out of scope, since the reset ends the life of the column's data. No row gives NULL, as
        // a scalar subquery does.
        Running running(p);
        bind(p);
        try {
            if (!p.st.step()) return Value::null();
            Value v = p.st.column(0);
            if (sourceType && !p.t.columns.empty()) *sourceType = p.t.columns[0].info.type;
            return v;
        } catch (const SqliteError &e) {
            throw mapError_(e);
        }
    }

    // With a `target` the value is converted from the type of the translated column to that type;
    // without one it is returned as computed, which is what RETURN and the right side of a
    // compound assignment want.
    Value eval(const Expr &e, const TypeSpec *target)
    {
        Prepared &p = prepared(&e, Use::Value, &e, nullptr);
        TypeSpec src;
        Value v = single(p, &src);
        if (target) return convertValue(v, p.t.columns.empty() ? nullptr : &src, *target, st_.conv, ConvMode::Cast);
        return v;
    }

    bool condition(const Expr &e)
    {
        // The key is the node's address plus one byte. A condition is translated differently from
        // a value, and this keeps its form apart from one that `eval` might store for the same
        // node; no other node can begin at that address.
        Prepared &p = prepared(reinterpret_cast<const char *>(&e) + 1, Use::Condition, &e, nullptr);
        return single(p, nullptr).asInt() != 0;
    }

    // Variables are kept under lower-case names, so the lookup ignores case while the message
    // shows the name as written.
    Variable &variable(const std::string &name, int line)
    {
        auto it = st_.variables.find(lower(name));
        if (it == st_.variables.end()) throw SqlError("Must declare the scalar variable \"" + name + "\".", err::UndeclaredVariable, line);
        return it->second;
    }

    Flow statement(const Stmt &s)
    {
        switch (s.kind) {
        case StmtKind::Declare:
            for (const auto &d : s.declarations) {
                Variable v{*d.type, Value::null()};
                if (d.init) v.value = eval(*d.init, &*d.type);
                // Stored after its initial value is computed, one declaration at a time, so a
                // later one in the same DECLARE can use the earlier ones.
                st_.variables[lower(d.name)] = std::move(v);
            }
            return Flow::Normal;
        case StmtKind::SetVariable: {
            // The reference is held while the expression runs, even when that calls another
            // function. This works because callScalar moves the map out and back, and moving a
            // std::map keeps its elements where they are.
            Variable &v = variable(s.variable, s.line);
            if (s.assignOp == "=") {
                v.value = eval(*s.expr, &v.type);
                return Flow::Normal;
            }
            // The right side is computed on its own first, which gives it the precedence of a
            // parenthesised expression: with @v at 10, SET @v *= 2 + 3 computes 5 and then 10 * 5
            // = 50, not 23.
            Value rhs = eval(*s.expr, nullptr);
            auto &bin = compound_[&s];
            if (!bin) {
                bin = std::make_unique<Expr>(ExprKind::Binary);
                bin->text = s.assignOp.substr(0, 1);
                bin->left = std::make_unique<Expr>(ExprKind::Variable);
                bin->left->text = s.variable;
                bin->right = std::make_unique<Expr>(ExprKind::Variable);
                bin->right->text = "@__vt_rhs";
            }
            // The value goes in under a reserved name that the built expression refers to. It is
            // erased straight after use; if `eval` throws, it disappears with the function's
            // variables when the scope in callScalar is undone.
            st_.variables["@__vt_rhs"] = Variable{naturalType(rhs), rhs};
            Value r = eval(*bin, &variable(s.variable, s.line).type);
            st_.variables.erase("@__vt_rhs");
            variable(s.variable, s.line).value = r;
            return Flow::Normal;
        }
        case StmtKind::Select: {
            Prepared &p = prepared(&s, Use::Select, nullptr, s.select.get());
            Running running(p);
            bind(p);
            try {
                // The assignments are made again for each row, so the last row decides the values,
                // and a query without rows leaves the variables as they were.
                while (p.st.step()) {
                    for (size_t i = 0; i < p.t.assignTo.size(); ++i) {
                        Variable &v = variable(p.t.assignTo[i], s.line);
                        v.value = convertValue(p.st.column(static_cast<int>(i)), &p.t.columns[i].info.type, v.type,
                                               st_.conv);
                    }
                }
            } catch (const SqliteError &e) {
                throw mapError_(e);
            }
            return Flow::Normal;
        }
        case StmtKind::If:
            // body[0] is the THEN statement and body[1], when present, the ELSE statement.
            if (condition(*s.expr)) return statement(*s.body[0]);
            if (s.body.size() > 1) return statement(*s.body[1]);
            return Flow::Normal;
        case StmtKind::While:
            while (condition(*s.expr)) {
                // Continue needs no test of its own: the inner list has already stopped, so
                // control simply returns to the condition. Return is passed on, to leave the outer
                // loops as well.
                Flow f = statement(*s.body[0]);
                if (f == Flow::Break) break;
                if (f == Flow::Return) return f;
            }
            return Flow::Normal;
        case StmtKind::Block: return run(s.body);
        case StmtKind::Break: return Flow::Break;
        case StmtKind::Continue: return Flow::Continue;
        case StmtKind::Return:
            if (s.expr) result = eval(*s.expr, nullptr);
            return Flow::Return;
        case StmtKind::Empty: return Flow::Normal;
        case StmtKind::Exec:
            throw SqlError("Only functions and some extended stored procedures can be executed from within a function.",
                           err::ProcedureInFunction, s.line);
        default:
            // `load` parses a stored definition without running checkFunctionBody on it, so the
            // refusal is repeated here at run time.
            throw SqlError("Invalid use of a side-effecting operator within a function.", err::SideEffectInFunction, s.line);
        }
    }

    ModuleHost &host_;
    SessionState &st_;
    ModuleHost::ErrorMapper &mapError_;
    std::map<const void *, std::vector<std::unique_ptr<Prepared>>> &prepared_;
    std::map<const void *, std::unique_ptr<Expr>> &compound_;
};

} // namespace

ModuleHost::ModuleHost(Catalog &catalog, SessionState &state, ProcedureCache &cache, ErrorMapper mapError)
    : cat_(catalog), st_(state), cache_(cache), mapError_(std::move(mapError))
{
}

// Defined here because Compiled is complete only in this file, and destroying the pointers to it
// needs the full type.
ModuleHost::~ModuleHost() = default;

void ModuleHost::registerOn(sqlite3 *db)
{
    // SQLite keeps the bare `this` pointer, so the host has to outlive every statement on `db`
    // that calls these functions. The -1 accepts any number of arguments, as functions differ in
    // their parameters.
    sqlite3_create_function_v2(db, "vt_udf", -1, SQLITE_UTF8, this, udfFunction, nullptr, nullptr, nullptr);
    // vt_capture_level(capture): the level a changed row of that table is captured at, 0 for none
    sqlite3_create_function_v2(
        db, "vt_capture_level", 1, SQLITE_UTF8, this,
        [](sqlite3_context *ctx, int, sqlite3_value **argv) {
            auto *host = static_cast<ModuleHost *>(sqlite3_user_data(ctx));
            const int64_t n = sqlite3_value_int64(argv[0]);
            int level = 0;
            // A number without a capture yields level 0, which makes the capture triggers' WHEN
            // test false.
            if (n >= 0 && static_cast<size_t>(n) < host->captures_.size()) level = host->captures_[static_cast<size_t>(n)].level;
            sqlite3_result_int(ctx, level);
        },
        nullptr, nullptr, nullptr);
}

std::shared_ptr<const ProcedureDef> ModuleHost::function(const ObjectName &name, const std::string &currentDb)
{
    ObjectName n = name;
    ProcedureStore store(cat_, st_, cache_);
    std::string saved = st_.database;
    // The store looks names up relative to the session's database, so that is switched for the
    // search and put back on both the normal and the throwing path.
    st_.database = currentDb;
    std::shared_ptr<const ProcedureDef> def;
    try {
        def = store.find(n, "('FN', 'IF')");
    } catch (...) {
        st_.database = saved;
        throw;
    }
    st_.database = saved;
    if (!def) return nullptr;
    auto key = lower(def->database) + ":" + std::to_string(def->id);
    auto it = compiled_.find(key);
    // A different definition object means the function was altered or read again. The old compiled
    // form points into the old parse tree and is dropped, after clearing the `last_` shortcut that
    // may point to it; `compiled` builds a new one on the next call.
    if (it != compiled_.end() && it->second->def != def) {
        if (last_.compiled == it->second.get()) last_ = LastCalled{};
        compiled_.erase(it);
    }
    return def;
}

std::shared_ptr<const ProcedureDef> ModuleHost::load(const std::string &database, int64_t id, const std::string &name,
                                                     const std::string &definition)
{
    std::string key = lower(database) + ":" + std::to_string(id);
    auto it = cache_.find(key);
    // The text is compared as well as the id, since ALTER changes the definition under the same
    // id. Replacing the entry does not harm a running call, which holds its own shared pointer to
    // the old one.
    if (it != cache_.end() && it->second->definition == definition) return it->second;
    auto def = std::make_shared<ProcedureDef>();
    def->id = id;
    def->database = database;
    def->name = name;
    def->definition = definition;
    def->parsed = parseBatch(definition);
    // A module is exactly one CREATE statement; the entry is cached only after this test, so an
    // unreadable text is not remembered.
    if (def->parsed.size() != 1)
        throw SqlError("The definition of '" + name + "' cannot be read.", err::General);
    cache_[key] = def;
    return def;
}

ModuleHost::Compiled &ModuleHost::compiled(std::string_view database, int64_t id)
{
    // A query usually calls the same function for row after row, and this avoids building the key
    // string each time. The name is compared exactly; another spelling in upper or lower case just
    // takes the slower path to the same entry.
    if (last_.compiled && last_.id == id && last_.database == database) return current(*last_.compiled);
    std::string key = lower(std::string(database)) + ":" + std::to_string(id);
    auto it = compiled_.find(key);
    if (it == compiled_.end()) {
        // called without a translation in this session (a CHECK constraint): read the definition
        std::string schema = cat_.schemaOf(database);
        SqliteStmt st(cat_.db(), "SELECT name, definition FROM " + quoteIdent(schema) +
                                     ".__vt_objects WHERE id = ?1 AND xtype = 'FN'");
        st.bind(1, id);
        if (!st.step())
            throw SqlError("Cannot find the user-defined function with object id " + std::to_string(id) + ".", err::UserFunctionMissing);
        auto c = std::make_unique<Compiled>();
        c->def = load(std::string(database), id, st.text(0), st.text(1));
        // Kept in the order of procParams, because callScalar pairs names, types and arguments by
        // one index.
        for (const ProcParam &p : c->def->statement().procParams) c->paramKeys.push_back(lower(p.name));
        it = compiled_.emplace(key, std::move(c)).first;
    }
    last_ = LastCalled{std::string(database), id, it->second.get()};
    return current(*it->second);
}

ModuleHost::Compiled &ModuleHost::current(Compiled &c)
{
    if (c.generation != cat_.generation()) {
        // tables or functions changed: the body's statements are translated again
        bool busy = false;
        for (const auto &kv : c.prepared)
            for (const auto &p : kv.second) busy = busy || p->busy;
        // A statement still being stepped by an outer call cannot be destroyed, so with one busy
        // form they all stay. The generation is then left unchanged too, which makes the next call
        // try again.
        if (!busy) {
            c.prepared.clear();
            c.generation = cat_.generation();
        }
    }
    return c;
}

Value ModuleHost::callScalar(std::string_view database, int64_t id, std::vector<Value> args)
{
    ControlState &control = st_.control;
    // Tested before the level is raised: at 31 the call still runs, at level 32, and a call made
    // from inside it is refused.
    if (control.nestLevel >= 32) throw SqlError(msg::nesting, err::NestingTooDeep);
    Compiled &c = compiled(database, id);
    // The body is walked by reference into this definition, so the shared pointer must be held
    // until the call ends.
    std::shared_ptr<const ProcedureDef> def = c.def; // alive for the call
    const Stmt &fs = def->statement();
    std::map<std::string, Variable> locals;
    for (size_t i = 0; i < fs.procParams.size(); ++i) {
        const ProcParam &p = fs.procParams[i];
        // A parameter without an argument starts as NULL, and the type kept with it is the
        // declared one.
        locals.emplace(c.paramKeys[i], Variable{*p.type, i < args.size() ? std::move(args[i]) : Value::null()});
    }
    // the caller's scope waits while the body runs
    struct Scope {
        // Moves the caller's variables and parameters aside and restores them in the destructor,
        // so the caller gets its state back even when the body throws. The nesting level and the
        // depth count are raised and lowered in the same pair.
        SessionState &st;
        std::map<std::string, Variable> variables;
        Params params;
        std::string database;
        bool opaque;
        int &depth;
        Scope(SessionState &s, std::map<std::string, Variable> locals, const std::string &db, int &d)
            : st(s), variables(std::move(s.variables)), params(std::move(s.params)), database(s.database),
              opaque(s.opaqueVariables), depth(d)
        {
            st.variables = std::move(locals);
            st.params.clear();
            st.database = db;
            st.opaqueVariables = true;
            ++st.control.nestLevel;
            ++depth;
        }
        ~Scope()
        {
            st.variables = std::move(variables);
            st.params = std::move(params);
            st.database = database;
            st.opaqueVariables = opaque;
            --st.control.nestLevel;
            --depth;
        }
    } scope(st_, std::move(locals), def->database, scalarDepth_);
    ScalarCall call(*this, mapError_, c.prepared, c.compound);
    call.run(fs.body);
    // The result is converted while the function's scope still stands; the scope is undone after
    // the return value has been made.
    return convertValue(call.result, nullptr, *fs.returnType, st_.conv, ConvMode::Cast);
}

// ---- triggers ----------------------------------------------------------------------------------

void ModuleHost::loadTriggers(const std::string &schema)
{
    // Creating the entry first matters: a database without the __vt_triggers table keeps an empty
    // list and is not queried again until the cache is cleared.
    auto &bySchema = triggers_[lower(schema)];
    bySchema.clear();
    std::string q = quoteIdent(schema);
    SqliteStmt has(cat_.db(), "SELECT count(*) FROM " + q + ".sqlite_schema WHERE name = '__vt_triggers'");
    has.step();
    if (has.integer(0) == 0) return;
    SqliteStmt st(cat_.db(), "SELECT o.id, o.name, o.parent_id, t.events, t.is_disabled FROM " + q +
                                 ".__vt_objects o JOIN " + q +
                                 ".__vt_triggers t ON t.object_id = o.id WHERE o.xtype = 'TR' ORDER BY o.id");
    while (st.step()) {
        TriggerInfo t;
        t.id = st.integer(0);
        t.name = st.text(1);
        // The commas on both ends let whole words be searched: "INSERT,UPDATE" becomes
        // ",INSERT,UPDATE,", in which ",UPDATE," is found and ",DELETE," is not.
        std::string events = "," + st.text(3) + ",";
        t.onInsert = events.find(",INSERT,") != std::string::npos;
        t.onUpdate = events.find(",UPDATE,") != std::string::npos;
        t.onDelete = events.find(",DELETE,") != std::string::npos;
        t.disabled = st.integer(4) != 0;
        bySchema[st.integer(2)].push_back(std::move(t));
    }
}

// Returns copies in order of object id, so the caller's list stays usable if a trigger changes the
// catalogue and the cache is cleared. `action` has to be in upper case.
std::vector<TriggerInfo> ModuleHost::triggersFor(const std::string &schema, int64_t tableId, const std::string &action)
{
    if (triggerGeneration_ != cat_.generation()) {
        triggers_.clear();
        triggerGeneration_ = cat_.generation();
    }
    std::string key = lower(schema);
    if (!triggers_.count(key)) loadTriggers(schema);
    std::vector<TriggerInfo> out;
    auto it = triggers_[key].find(tableId);
    if (it == triggers_[key].end()) return out;
    for (const auto &t : it->second) {
        if (t.disabled) continue;
        if ((action == "INSERT" && t.onInsert) || (action == "UPDATE" && t.onUpdate) ||
            (action == "DELETE" && t.onDelete))
            out.push_back(t);
    }
    return out;
}

// Returns the number of the table's capture, reusing an existing one if the table's metadata
// object is still the same and its triggers still exist. Otherwise the capture table and its four
// triggers are built anew under the same number.
int ModuleHost::prepareCapture(const std::string &schema, const std::string &table, int64_t tableId)
{
    auto meta = cat_.table(schema, table);
    if (!meta) throw SqlError("Invalid object name '" + table + "'.", err::InvalidObject);
    int n = -1;
    for (size_t i = 0; i < captures_.size(); ++i)
        if (captures_[i].tableId == tableId && iequals(captures_[i].schema, schema)) n = static_cast<int>(i);
    if (n >= 0 && captures_[static_cast<size_t>(n)].meta == meta) {
        // still in place? (dropping the table drops the session's capture triggers with it)
        SqliteStmt st(cat_.db(), "SELECT count(*) FROM temp.sqlite_schema WHERE type = 'trigger' AND name = ?1");
        st.bind(1, captures_[static_cast<size_t>(n)].name + "_ai");
        st.step();
        if (st.integer(0) == 1) return n;
    }
    if (n < 0) {
        // The number is an index that is also written into the names and into the triggers' SQL,
        // so captures must not be removed or reordered.
        captures_.push_back(Capture{});
        n = static_cast<int>(captures_.size()) - 1;
    }
    Capture &c = captures_[static_cast<size_t>(n)];
    c.schema = schema;
    c.table = meta->name;
    c.tableId = tableId;
    c.meta = meta;
    c.name = "__vt_capture_" + std::to_string(n);
    const std::string cap = "temp." + quoteIdent(c.name);
    const std::string src = quoteIdent(schema) + "." + quoteIdent(meta->name);
    const std::string level = "vt_capture_level(" + std::to_string(n) + ")";
    auto trig = [&](const char *suffix) { return "temp." + quoteIdent(c.name + suffix); };
    // The old triggers and table go first, because their columns may no longer match those of the
    // changed table.
    std::string sql = "DROP TRIGGER IF EXISTS " + trig("_ai") + "; DROP TRIGGER IF EXISTS " + trig("_bu") +
                      "; DROP TRIGGER IF EXISTS " + trig("_au") + "; DROP TRIGGER IF EXISTS " + trig("_bd") +
                      "; DROP TABLE IF EXISTS " + cap + ";";
    // the capture has the table's columns, plus the level and whether the row is new (1) or old (0)
    sql += "CREATE TEMP TABLE " + quoteIdent(c.name) + " AS SELECT 0 AS \"__vt_level\", 0 AS \"__vt_new\", * FROM " +
           src + " WHERE 0;";
    // The row is read back from the table by its rowid, so the table must have one, and `*` gives
    // the columns in the order the capture was created with. A row inserted at level 1 is stored
    // as 1, 1, then its columns. The INSERT target has no "temp." because SQLite does not allow a
    // qualified name there inside a trigger.
    auto body = [&](const char *isNew, const char *row) {
        return " WHEN " + level + " > 0 BEGIN INSERT INTO " + quoteIdent(c.name) + " SELECT " + level + ", " + isNew + ", * FROM " +
               src + " WHERE rowid = " + row + ".rowid; END;";
    };
    sql += "CREATE TEMP TRIGGER " + quoteIdent(c.name + "_ai") + " AFTER INSERT ON " + src + body("1", "NEW");
    // Old rows must be copied before the change, while the table still holds them, and new rows
    // after it. An UPDATE thus leaves two rows in the capture, one marked 0 and one marked 1.
    sql += "CREATE TEMP TRIGGER " + quoteIdent(c.name + "_bu") + " BEFORE UPDATE ON " + src + body("0", "OLD");
    sql += "CREATE TEMP TRIGGER " + quoteIdent(c.name + "_au") + " AFTER UPDATE ON " + src + body("1", "NEW");
    sql += "CREATE TEMP TRIGGER " + quoteIdent(c.name + "_bd") + " BEFORE DELETE ON " + src + body("0", "OLD");
    try {
        execSql(cat_.db(), sql);
    } catch (const SqliteError &e) {
        throw mapError_(e);
    }
    return n;
}

// Level 0 switches capturing off without dropping the triggers; a number out of range is ignored.
void ModuleHost::setCaptureLevel(int capture, int level)
{
    if (capture >= 0 && static_cast<size_t>(capture) < captures_.size())
        captures_[static_cast<size_t>(capture)].level = level;
}

// Gives a subquery in parentheses, to stand where a table would: the new rows of one level when
// `inserted` is true, the old ones otherwise. The columns are named one by one to leave out the
// two bookkeeping columns. An unknown capture number throws here.
std::string ModuleHost::capturedRows(int capture, int level, bool inserted)
{
    const Capture &c = captures_.at(static_cast<size_t>(capture));
    auto meta = cat_.table(c.schema, c.table);
    std::string cols;
    for (const auto &col : meta->columns) cols += (cols.empty() ? "" : ", ") + quoteIdent(col.name);
    return "(SELECT " + cols + " FROM temp." + quoteIdent(c.name) + " WHERE \"__vt_level\" = " + std::to_string(level) +
           " AND \"__vt_new\" = " + (inserted ? "1" : "0") + ")";
}

// Deletes the given level and the deeper ones, so rows left behind by nested triggers go too,
// while the rows of outer levels that are still running remain.
void ModuleHost::clearCapture(int capture, int level)
{
    if (capture < 0 || static_cast<size_t>(capture) >= captures_.size()) return;
    SqliteStmt del(cat_.db(), "DELETE FROM temp." + quoteIdent(captures_[static_cast<size_t>(capture)].name) +
                                  " WHERE \"__vt_level\" >= ?1");
    del.bind(1, static_cast<int64_t>(level));
    del.step();
}

const TriggerScope *ModuleHost::currentTrigger() const
{
    // The innermost trigger counts only at its own nesting level. A function called from a trigger
    // runs one level deeper, so it gets null and does not see the trigger's rows.
    if (scopes_.empty() || scopes_.back().nestLevel != st_.control.nestLevel) return nullptr;
    return &scopes_.back();
}

} // namespace vantiro::engine

#include "reports/templatestore.h"

#include "data/connection.h"
#include "data/query.h"
#include "reports/report.h"

namespace vantiro::reports {

namespace {

// Moves @Mod on while (@Pasta, @Nome, @Tipo, @Mod) is the key of another row than @Item.
const QString kChaveLivre = QStringLiteral(
    " While Exists (Select * From rb_item Where folder_id = @Pasta and item_name = @Nome and item_type = @Tipo"
    " and modified = @Mod and item_id <> @Item)"
    "   Set @Mod = DateAdd(ms, 10, @Mod);");

[[noreturn]] void recusar(const QString &texto)
{
    throw ReportError(texto.toStdString());
}

} // namespace

TemplateStore::TemplateStore(data::Connection &conexao) : conexao_(conexao) {}

std::optional<TemplateStore::Item> TemplateStore::item(int itemId) const
{
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Select item_id, folder_id, item_name, template, modified, deleted From rb_item "
                            "Where item_id = @Item"));
    q.bindValue(QStringLiteral("Item"), itemId);
    q.open();
    if (q.isEof())
        return std::nullopt;
    Item i;
    i.id = q.value(0).toInt();
    i.folderId = q.value(1).toInt();
    i.name = q.value(2).toString();
    i.layout = q.value(3).toByteArray();
    i.modified = q.value(4).toDateTime();
    i.deleted = !q.value(5).isNull();
    return i;
}

int TemplateStore::itemId(int folderId, const QString &name) const
{
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Select Top 1 item_id From rb_item Where folder_id = @Pasta and item_name = @Nome "
                            "and deleted is null Order By modified Desc, item_id Desc"));
    q.bindValue(QStringLiteral("Pasta"), folderId);
    q.bindValue(QStringLiteral("Nome"), name.trimmed());
    q.open();
    return q.isEof() ? 0 : q.value(0).toInt();
}

int TemplateStore::folderId(const QString &name) const
{
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Select Min(folder_id) From rb_folder Where folder_id > 0 and folder_name = @Nome"));
    q.bindValue(QStringLiteral("Nome"), name.trimmed());
    q.open();
    return q.isEof() || q.value(0).isNull() ? 0 : q.value(0).toInt();
}

QString TemplateStore::folderName(int folderId) const
{
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Select folder_name From rb_folder Where folder_id = @Pasta and folder_id > 0"));
    q.bindValue(QStringLiteral("Pasta"), folderId);
    q.open();
    return q.isEof() ? QString() : q.value(0).toString();
}

QString TemplateStore::checkedName(const QString &name)
{
    const QString nome = name.trimmed();
    if (nome.isEmpty())
        recusar(QStringLiteral("Informe o nome do relatório !"));
    if (nome.size() > kNomeMaximo)
        recusar(QStringLiteral("O nome do relatório pode ter no máximo %1 caracteres.").arg(kNomeMaximo));
    return nome;
}

int TemplateStore::salvarNovo(int folderId, const QString &name, const QByteArray &layout)
{
    const QString nome = checkedName(name);
    if (folderName(folderId).isEmpty())
        recusar(QStringLiteral("Pasta não encontrada."));
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Declare @Mod datetime; Set @Mod = GetDate();") + kChaveLivre
             + QStringLiteral(" Insert Into rb_item (folder_id, item_name, item_size, item_type, modified, template)"
                              " Output Inserted.item_id"
                              " Values (@Pasta, @Nome, @Tamanho, @Tipo, @Mod, @Template)"));
    q.bindValue(QStringLiteral("Pasta"), folderId);
    q.bindValue(QStringLiteral("Nome"), nome);
    q.bindValue(QStringLiteral("Tipo"), kTipoRelatorio);
    q.bindValue(QStringLiteral("Item"), 0);
    q.bindValue(QStringLiteral("Tamanho"), int(layout.size()));
    q.bindValue(QStringLiteral("Template"), layout);
    q.open();
    if (q.isEof())
        recusar(QStringLiteral("O relatório \"%1\" não foi gravado.").arg(nome));
    return q.value(0).toInt();
}

void TemplateStore::gravarNaPasta(int itemId, int folderId, const QString &inicio, const QString &extra,
                                  const QByteArray &layout)
{
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Declare @Nome varchar(60), @Tipo int, @Mod datetime;"
                            " Select @Nome = item_name, @Tipo = item_type, @Mod = %1 From rb_item Where item_id = @Item;")
                 .arg(inicio)
             + kChaveLivre
             + QStringLiteral(" Update rb_item Set folder_id = @Pasta, modified = @Mod%1 Where item_id = @Item").arg(extra));
    q.bindValue(QStringLiteral("Item"), itemId);
    q.bindValue(QStringLiteral("Pasta"), folderId);
    if (extra.contains(QLatin1String("@Template"))) {
        q.bindValue(QStringLiteral("Template"), layout);
        q.bindValue(QStringLiteral("Tamanho"), int(layout.size()));
    }
    q.execSql();
}

void TemplateStore::substituir(int itemId, const QByteArray &layout)
{
    const std::optional<Item> atual = item(itemId);
    if (!atual || atual->deleted)
        recusar(QStringLiteral("O relatório não existe mais ou está na lixeira; use \"Salvar como\"."));
    gravarNaPasta(itemId, atual->folderId, QStringLiteral("GetDate()"),
                  QStringLiteral(", template = @Template, item_size = @Tamanho"), layout);
}

void TemplateStore::renomear(int itemId, const QString &name)
{
    const QString nome = checkedName(name);
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Declare @Pasta int, @Tipo int, @Mod datetime; Set @Mod = GetDate();"
                            " Select @Pasta = folder_id, @Tipo = item_type From rb_item Where item_id = @Item;")
             + kChaveLivre
             + QStringLiteral(" Update rb_item Set item_name = @Nome, modified = @Mod Where item_id = @Item"));
    q.bindValue(QStringLiteral("Item"), itemId);
    q.bindValue(QStringLiteral("Nome"), nome);
    q.execSql();
}

void TemplateStore::moverParaLixeira(int itemId)
{
    gravarNaPasta(itemId, kLixeira, QStringLiteral("modified"), QStringLiteral(", deleted = GetDate()"));
}

void TemplateStore::restaurar(int itemId, int folderId)
{
    gravarNaPasta(itemId, folderId, QStringLiteral("modified"), QStringLiteral(", deleted = NULL"));
}

bool TemplateStore::excluirPasta(int folderId, QString *motivo)
{
    data::Query q(&conexao_);
    q.setSql(QStringLiteral("Select (Select Count(*) From rb_item Where folder_id = @Pasta),"
                            " (Select Count(*) From rb_folder Where parent_id = @Pasta and folder_id <> @Pasta)"));
    q.bindValue(QStringLiteral("Pasta"), folderId);
    q.open();
    const int itens = q.value(0).toInt();
    const int pastas = q.value(1).toInt();
    q.close();
    if (itens > 0 || pastas > 0) {
        if (motivo)
            *motivo = itens > 0 ? QStringLiteral("A pasta não está vazia: contém %1 relatório(s).").arg(itens)
                                : QStringLiteral("A pasta não está vazia: contém %1 pasta(s).").arg(pastas);
        return false;
    }
    data::Query d(&conexao_);
    d.setSql(QStringLiteral("Delete From rb_folder Where folder_id = @Pasta and folder_id > 0"));
    d.bindValue(QStringLiteral("Pasta"), folderId);
    d.execSql();
    return true;
}

} // namespace vantiro::reports

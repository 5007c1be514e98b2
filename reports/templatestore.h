// The report layouts filed in rb_folder/rb_item, as the designer and the explorer read and write
// them: load, store new, replace, move to the recycle bin and back, delete an empty folder. Every
// name and value travels as a bound parameter.
//
// rb_item's key is (folder_id, item_name, item_type, modified). Two layouts of the same name may
// therefore share a folder, or the recycle bin, as long as their `modified` differ; whenever a
// layout moves into a folder or gets a new `modified`, the time is moved on by the smallest
// datetime step that keeps the key free, so both layouts are kept under their own names.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vantiro::data {
class Connection;
}

namespace vantiro::reports {

class TemplateStore {
public:
    static constexpr int kLixeira = -2;   // folder_id of a layout lying in the recycle bin
    static constexpr int kTipoRelatorio = 1; // item_type of a report layout
    static constexpr int kNomeMaximo = 60;   // rb_item.item_name is varchar(60)

    explicit TemplateStore(data::Connection &conexao);

    struct Item {
        int id = 0;
        int folderId = 0;
        QString name;
        QByteArray layout;
        QDateTime modified;
        bool deleted = false;
    };
    std::optional<Item> item(int itemId) const;
    // The live layout named `name` in `folderId` (the newest when there are several); 0 when none.
    int itemId(int folderId, const QString &name) const;
    // The first folder of that name; 0 when none.
    int folderId(const QString &name) const;
    QString folderName(int folderId) const; // empty when there is no such folder

    // A name the store takes: trimmed, not empty, at most kNomeMaximo characters. Throws
    // ReportError with the message for the user otherwise.
    static QString checkedName(const QString &name);

    // Stores `layout` as a new item named `name` in `folderId`, modified now; returns its item_id.
    int salvarNovo(int folderId, const QString &name, const QByteArray &layout);
    // Replaces the layout of item `itemId` (size and modified follow). Throws ReportError when the
    // item no longer exists or lies in the recycle bin.
    void substituir(int itemId, const QByteArray &layout);
    // Gives item `itemId` a new name (checkedName) and modified := now.
    void renomear(int itemId, const QString &name);
    // Moves a layout into the recycle bin (deleted := now) and back into a folder.
    void moverParaLixeira(int itemId);
    void restaurar(int itemId, int folderId);
    // Deletes `folderId` when it holds neither layouts nor folders. Otherwise false, and `motivo`
    // says why.
    bool excluirPasta(int folderId, QString *motivo);

private:
    // Sets folder_id (and the given extra assignments) of `itemId`, with `modified` starting at
    // `inicio` (an expression) and moved on while the key is taken.
    void gravarNaPasta(int itemId, int folderId, const QString &inicio, const QString &extra,
                       const QByteArray &layout = QByteArray());
    data::Connection &conexao_;
};

} // namespace vantiro::reports

// Pictures of the main window, drawn at run time: the program ships no image files.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace vantiro::app::artwork {

QPixmap entregas(QSize size);       // the decorative picture of the first tab: a van and parcels
QPixmap folhaEtiquetas(QSize size); // background of the label tab: a sheet of numbered labels
QPixmap relatorios(int side);       // "Relatórios" icon: a report page with a chart
QPixmap gravar(int side);           // "Gravar" icon: a floppy disk
QPixmap listar(int side);           // list deliveries: a magnifying glass
QIcon janela();                     // window icon: a parcel

} // namespace vantiro::app::artwork

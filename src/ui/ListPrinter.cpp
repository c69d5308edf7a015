/*
 * Prints any table model as an HTML table drawn by a QTextDocument. TableAsHtml writes a heading,
 * one row of horizontal header texts and one row per top-level model row of display texts.
 * PrintTable builds the document only after the print dialog is accepted.
 */
#include "ListPrinter.h"

#include <QAbstractItemModel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

QString TableAsHtml(const QAbstractItemModel& model, const QString& title) {
    QString html = QStringLiteral(
                       "<html><body><h3>%1</h3>"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>")
                       .arg(title.toHtmlEscaped());
    const int columns = model.columnCount();
    for (int c = 0; c < columns; ++c) {
        html += QStringLiteral("<th>%1</th>")
                    .arg(model.headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
    }
    html += QStringLiteral("</tr>");
    // Only top-level rows are read; child rows of a tree model are left out.
    for (int r = 0; r < model.rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) {
            html += QStringLiteral("<td>%1</td>")
                        .arg(model.index(r, c).data().toString().toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

void PrintTable(const QAbstractItemModel& model, const QString& title, QWidget* parent) {
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    // A cancelled print dialog returns before any HTML is built.
    if (dialog.exec() != QDialog::Accepted) return;
    QTextDocument document;
    document.setHtml(TableAsHtml(model, title));
    document.print(&printer);
}

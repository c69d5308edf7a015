#pragma once

#include <QString>

class QAbstractItemModel;
class QWidget;

// The rows of a table model as an HTML table with its column headings, the
// form the program list is printed in.
QString TableAsHtml(const QAbstractItemModel& model, const QString& title);

// Asks for a printer and prints the model's rows; nothing when cancelled.
void PrintTable(const QAbstractItemModel& model, const QString& title, QWidget* parent);

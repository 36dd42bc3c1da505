#pragma once

#include "desktop/model/CallListModel.h"

#include <QString>
#include <QTextStream>

// What the commands of ringvale-calls share.

// Text n of the program folder's English table, as the desktop shows it in
// English; empty without the file or the line.
QString englishText(int entry);

// One row as a line: INDEX, CALLER, RECEIVED, DESCRIPTION, FOLDER, bold or
// normal, the images of columns 1 to 3 (- for none) and the row's text lines
// (1, and the note's lines below it), tab-separated; withFile adds column 7,
// the recording's file name.
void printRow(QTextStream& out, const CallListModel& calls, int row, bool withFile = false);

#pragma once

#include <QString>

// The canonical text of an editable field, so that a reformatted but equal number is no
// edit: numbers become exact decimal text rounded to three decimals ("12,0" → "12",
// "007" → "7", "2.3456" → "2.346"); every other text is only trimmed. Digits are never
// read into a double, so long digit strings (serial numbers) keep every digit.
QString normEditText(const QString &text);

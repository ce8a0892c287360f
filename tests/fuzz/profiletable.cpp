// The profile table's typed input: each line of the input is typed into one cell (the
// first character picks the field and whether a row is added or removed first), then
// the table is applied as the sheet applies it.
#include "features/dive_edit/profile/profiletablestate.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    const QList<QByteArray> lines = fuzzing::bytes(data, size).split('\n');
    DiveProfile stored;
    stored.points << DiveProfilePoint{0, 0.0, 24.0, 200.0} << DiveProfilePoint{60, 12.0, 22.0, 180.0};
    const bool imperial = !lines.isEmpty() && lines.first().startsWith('i');
    DiveProfileTableState table(stored, imperial, imperial, false);
    int row = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty()) continue;
        const int pick = uchar(line.front());
        if (pick % 7 == 0) table.addRow();
        if (pick % 11 == 0) table.removeRow(row);
        row = (row + pick / 4) % std::max(1, table.rowCountValue());
        const QString text = QString::fromUtf8(line.mid(1));
        (void)DiveProfileTableState::parseTime(text);
        table.setCell(row, pick % 4, text);
    }
    if (const auto edited = table.edited())
        for (const auto &point : edited->points)
            (void)DiveProfileTableState::formatTime(point.t);
    (void)table.apply();
    return 0;
}

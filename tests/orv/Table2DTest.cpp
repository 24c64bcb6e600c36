/*
 * Checks a table of rows and columns whose indices start at chosen origins. Access through
 * table[i][j] takes indices counted from the origins and checks both, whereas the rows field is
 * the bare storage, counted from 0. Cells and Fill walk the table from its origins, so the tests
 * can compare whole contents after a resize or the removal of a column.
 */
#include "CaughtErrorText.h"
#include "Table2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Table = orv::Memory::Table<int>;

std::vector<std::vector<int>> Cells(Table const& table) {
    std::vector<std::vector<int>> cells;
    for (int i = table.origin1; i < table.origin1 + table.Dim1(); ++i) {
        cells.emplace_back();
        for (int j = table.origin2; j < table.origin2 + table.Dim2(); ++j)
            cells.back().push_back(table[i][j]);
    }
    return cells;
}

void Fill(Table& table) {
    // The value tells where a cell came from: row 1, column 2 holds 12, so a cell that was moved
    // can be recognised.
    for (int i = table.origin1; i < table.origin1 + table.Dim1(); ++i)
        for (int j = table.origin2; j < table.origin2 + table.Dim2(); ++j) table[i][j] = 10 * i + j;
}

void ExpectOutOfRange(std::string const& condition, auto&& access) {
    std::string const got = CaughtErrorText(access);
    EXPECT_EQ(got.rfind("\n\nError: Index out of range\nAssertion of " + condition +
                            " faild.\nfile \"Table2D\"",
                        0),
              0u)
        << got;
}

TEST(Table, ChecksRowsAndColumnsAgainstOrigins) {
    // Two rows from origin 1 and three columns from origin 5: rows 1 to 2 and columns 5 to 7 are
    // valid. The checks below use the indices just outside, 0 and 3, then 4 and 8.
    Table table(2, 3, 1, 5);
    EXPECT_EQ(Cells(table), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 0}}));
    table[2][7] = 4;
    EXPECT_EQ(table.rows[1][2], 4);
    ExpectOutOfRange("\"origin1 <= i && i < dim1 + origin1\"", [&] { table[0]; });
    ExpectOutOfRange("\"origin1 <= i && i < dim1 + origin1\"", [&] { table[3]; });
    ExpectOutOfRange("\"origin2 <= j && j < dim2 + origin2\"", [&] { table[1][4]; });
    ExpectOutOfRange("\"origin2 <= j && j < dim2 + origin2\"", [&] { table[1][8]; });
}

TEST(Table, ResizeKeepsOverlappingCells) {
    Table table(2, 2);
    Fill(table);
    // Of {0, 1}, {10, 11} the first column is kept, and the added third row starts at 0.
    table.Resize(3, 1);
    EXPECT_EQ(Cells(table), (std::vector<std::vector<int>>{{0}, {10}, {0}}));
    // With no rows the storage is given up, but the number of columns is still remembered.
    table.Resize(0, 4);
    EXPECT_EQ(table.rows, nullptr);
    EXPECT_EQ(table.Dim2(), 4);
}

TEST(Table, DeleteColumnKeepsOthersInOrderAndFreesTheLastOne) {
    Table table(2, 3);
    Fill(table);
    table.DeleteColumn(1, true);
    EXPECT_EQ(Cells(table), (std::vector<std::vector<int>>{{0, 2}, {10, 12}}));
    table.DeleteColumn(1, true);
    EXPECT_EQ(Cells(table), (std::vector<std::vector<int>>{{0}, {10}}));
    // Removing the last column frees the storage, while the two rows still count in Dim1.
    table.DeleteColumn(0, true);
    EXPECT_EQ(table.rows, nullptr);
    EXPECT_EQ(table.Dim1(), 2);
    EXPECT_EQ(table.Dim2(), 0);
}

TEST(Table, DeleteColumnOutsideRaisesOnlyWhenStrict) {
    Table table(1, 2, 0, 3);
    Fill(table);
    // The columns are 3 and 4, so 2 and 5 lie just outside on either side. Neither call may change
    // the table; only the strict one raises.
    for (std::uint16_t column : {2, 5}) {
        table.DeleteColumn(column, false);
        EXPECT_EQ(Cells(table), (std::vector<std::vector<int>>{{3, 4}}));
        EXPECT_EQ(CaughtErrorText([&] { table.DeleteColumn(column, true); })
                      .rfind("\n\nError: Index out of range\nfile \"Table2D\"", 0),
                  0u);
    }
    // There are no cells to move here, so just the column count goes down, from 3 to 2.
    Table rowless(0, 3);
    rowless.DeleteColumn(2, true);
    EXPECT_EQ(rowless.Dim2(), 2);
}

}  // namespace

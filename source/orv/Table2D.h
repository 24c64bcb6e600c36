// A two-dimensional table of cells whose rows and columns may start at any index.
// Rows are separate blocks, so a column can be removed row by row; new cells are zero.
#pragma once

#include "CmnDef.h"

#include <algorithm>
#include <cstdint>

namespace orv::Memory {

template <typename T, typename I = std::uint16_t>
class Table {
public:
    // rows[i - origin1][j - origin2] is cell (i, j); null when the table has no storage.
    T** rows = nullptr;
    I dim1 = 0;
    I dim2 = 0;
    I origin1 = 0;
    I origin2 = 0;

    // One row of the table with checked column access.
    class Row {
    public:
        T& operator[](I j) const {
            ORV_ASSERT_AS(table_.origin2 <= j && j < table_.dim2 + table_.origin2,
                          "origin2 <= j && j < dim2 + origin2", "Table2D", "Index out of range");
            return cells_[j - table_.origin2];
        }

    private:
        friend class Table;
        Row(Table const& table, T* cells) : table_(table), cells_(cells) {}
        Table const& table_;
        T* cells_;
    };

    Table() = default;
    // A table of rows x columns zero cells, first row and column at the given origins.
    Table(I rows_count, I columns_count, I first_row = 0, I first_column = 0)
        : origin1(first_row), origin2(first_column) {
        Resize(rows_count, columns_count);
    }
    ~Table() { Free(); }

    Table(Table const&) = delete;
    Table& operator=(Table const&) = delete;

    I Dim1() const { return dim1; }
    I Dim2() const { return dim2; }

    Row operator[](I i) const {
        ORV_ASSERT_AS(origin1 <= i && i < dim1 + origin1, "origin1 <= i && i < dim1 + origin1",
                      "Table2D", "Index out of range");
        return Row(*this, rows[i - origin1]);
    }

    // Gives the table new dimensions; cells present before and after keep their values,
    // the others are zero.
    void Resize(I rows_count, I columns_count) {
        T** fresh = nullptr;
        if (rows_count != 0 && columns_count != 0) {
            fresh = new T*[rows_count]();
            I const kept_rows = rows != nullptr ? std::min(rows_count, dim1) : I{0};
            I const kept_columns = std::min(columns_count, dim2);
            for (I i = 0; i < rows_count; ++i) {
                fresh[i] = new T[columns_count]();
                if (i < kept_rows) std::copy(rows[i], rows[i] + kept_columns, fresh[i]);
            }
        }
        Free();
        rows = fresh;
        dim1 = rows_count;
        dim2 = columns_count;
    }

    // Removes a column from every row. An index outside the columns raises "Index out of
    // range" when strict, else changes nothing.
    void DeleteColumn(I column, bool strict) {
        if (column < origin2 || column >= origin2 + dim2) {
            if (strict) ORV_RAISE("Table2D", "Index out of range");
            return;
        }
        if (dim2 == 1) {
            Free();
            dim2 = 0;
            return;
        }
        if (rows != nullptr && dim1 != 0) {
            I const cut = static_cast<I>(column - origin2);
            I const remaining = static_cast<I>(dim2 - 1);
            for (I i = dim1; i-- > 0;) {
                T* const row = new T[remaining]();
                std::copy(rows[i], rows[i] + cut, row);
                std::copy(rows[i] + cut + 1, rows[i] + dim2, row + cut);
                delete[] rows[i];
                rows[i] = row;
            }
        }
        --dim2;
    }

private:
    void Free() {
        if (rows == nullptr) return;
        for (I i = 0; i < dim1; ++i) delete[] rows[i];
        delete[] rows;
        rows = nullptr;
    }
};

}  // namespace orv::Memory

// Cosine and sine pairs, and the process-wide table of them for every tenth of a degree
// from -360 to +360, so that the fixed bond angles and torsions of side-chain geometry are
// looked up by their value in tenths of a degree instead of being recomputed.
#pragma once

namespace orv {

struct TrigInfo {
    double cosine;
    double sine;

    // table[k], k from -3600 to 3600, holds the pair of k tenths of a degree. Built during
    // start-up and never changed afterwards.
    static TrigInfo const* table;
    static TrigInfo const Zero;     // (1, 0)
    static TrigInfo const Pi;       // (-1, -0.0)
    static TrigInfo const Deg_120;  // 120 degrees
    static TrigInfo const Tetra;    // 109.4 degrees (not the exact tetrahedral angle)

    // Fills the table and returns its middle entry; a second call raises an error text.
    static TrigInfo const* get_initialized_chunk();
};

inline constexpr int kTrigTableHalfSize = 3600;
extern TrigInfo TrigInfo_chunk[2 * kTrigTableHalfSize + 1];

}  // namespace orv

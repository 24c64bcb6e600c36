#include "Protein.h"
#include "aaResType.h"
#include "pdbIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Chemistry::pdbData;

std::string const kBenchDir = std::string(TUPEX_SHARED_DIR) + "/data/bench/dev";

std::vector<std::string> BenchFiles() {
    std::vector<std::string> names;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(kBenchDir, error))
        if (entry.path().extension() == ".pdb") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The ATOM lines of the first model, without their line ends, but for those of residues
// that are no amino acids (no amino acid's name, no CA atom: the DNA of 1BC8), which a
// protein's reading does not keep (no development structure holds a residue of another
// name with a CA atom, which is kept beside an N or C).
std::vector<std::string> AtomLines(std::string const& path) {
    std::vector<std::string> lines;
    std::vector<std::string> residue;  // the lines of one residue, one after another
    auto const keep_residue = [&] {
        bool const amino_acid = std::any_of(residue.begin(), residue.end(), [](std::string const& line) {
            return Chemistry::ResidueType(line.substr(17, 3).c_str(), false).Code != Chemistry::ResidueType::Unknown ||
                   line.substr(12, 4) == " CA ";
        });
        if (amino_acid) lines.insert(lines.end(), residue.begin(), residue.end());
        residue.clear();
    };
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ENDMDL", 0) == 0) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("ATOM", 0) != 0) continue;
        if (!residue.empty() && residue.front().substr(21, 6) != line.substr(21, 6)) keep_residue();
        residue.push_back(line);
    }
    keep_residue();
    return lines;
}

std::vector<std::string> Lines(std::string const& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Columns(std::string const& line, std::size_t first, std::size_t last) {
    std::string padded = line;
    padded.resize(std::max(padded.size(), last), ' ');
    return padded.substr(first - 1, last - first + 1);
}

bool SameRecord(pdbData::ATOM const& a, pdbData::ATOM const& b) {
    auto const same = [](float x, float y) { return x == y || (x != x && y != y); };
    return a.serial == b.serial && std::strcmp(a.name, b.name) == 0 && std::strcmp(a.resName, b.resName) == 0 &&
           a.res_pos == b.res_pos && a.altLoc == b.altLoc && a.x == b.x && a.y == b.y && a.z == b.z &&
           same(a.occupancy, b.occupancy) && same(a.tempFactor, b.tempFactor) && a.isHetatm == b.isHetatm &&
           std::strcmp(a.element, b.element) == 0 && std::strcmp(a.charge, b.charge) == 0;
}

std::string Trimmed(char const* text) {
    std::string trimmed = text;
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    return trimmed;
}

std::string AtomKey(pdbData::ATOM const& record, char const* name, char const* resName,
                    std::string const& element) {
    std::ostringstream key;
    key << record.res_pos << " " << resName << " [" << name << "] " << element << " "
        << record.x << " " << record.y << " " << record.z;
    return key.str();
}

class RealPdbFile : public ::testing::TestWithParam<std::string> {};

TEST(RealPdbFiles, BenchFolderIsPresent) {
    ASSERT_TRUE(std::filesystem::is_directory(kBenchDir)) << "missing shared data folder " << kBenchDir;
    EXPECT_GE(BenchFiles().size(), 40u);
}

TEST_P(RealPdbFile, ReadLinkedWrittenAndReadBack) {
    std::string const path = kBenchDir + "/" + GetParam();
    pdbData const input(path.c_str(), nullptr, false);
    ASSERT_FALSE(input.records.empty());
    EXPECT_EQ(input.records.size(), input.storage.size());
    EXPECT_NE(input.crystal_info.cryst.group[0], '\0');

    Chemistry::Protein protein;
    protein.Add(input, nullptr);
    EXPECT_GT(protein.Residues->All.size(), 0u);
    EXPECT_GT(protein.CountAtoms(), 0u);

    // Columns 1-66 and 77-80 of every atom line come back as they stood.
    std::vector<std::string> const original = AtomLines(path);
    std::string const copy = GetParam() + ".copy";
    input.WritePDB(copy.c_str(), 0);
    std::vector<std::string> written;
    std::vector<std::size_t> terAfter;  // number of atom lines before each TER line
    for (std::string const& line : Lines(copy)) {
        if (line.starts_with("TER")) terAfter.push_back(written.size());
        else if (line.rfind("ATOM", 0) == 0) written.push_back(line);
    }
    ASSERT_EQ(written.size(), original.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(Columns(written[i], 1, 66), Columns(original[i], 1, 66)) << i;
        ASSERT_EQ(Columns(written[i], 77, 80), Columns(original[i], 77, 80)) << i;
    }
    std::vector<std::size_t> expectedTer;
    for (std::size_t i = 1; i < original.size(); ++i)
        if (original[i][21] != original[i - 1][21]) expectedTer.push_back(i);
    expectedTer.push_back(original.size());
    EXPECT_EQ(terAfter, expectedTer);

    pdbData const again(copy.c_str(), nullptr, false);
    ASSERT_EQ(again.storage.size(), input.storage.size());
    for (std::size_t i = 0; i < input.storage.size(); ++i)
        ASSERT_TRUE(SameRecord(again.storage[i], input.storage[i])) << i;
    // A modified amino acid bonded into a chain as HETATM records (2SRC's PTR 527) keeps
    // its place among the residues read, without records, so it is not written.
    std::deque<pdbData::ResidueID> with_records;
    for (pdbData::ResidueID const& id : input.InputResIdSeq) {
        auto const chain = input.chains.find(id.chainID);
        if (chain != input.chains.end() && chain->second.residues.count(id.HashCode()) > 0) with_records.push_back(id);
    }
    EXPECT_EQ(again.InputResIdSeq, with_records);
    std::filesystem::remove(copy);
}

// An atom as the protein model should give it back: position, residue name, name in the
// model's layout (a four-character hydrogen name from the first column has its last
// digit in front: HG12 is 2HG1), element column without blanks, coordinates. The
// alternate-location column follows the model's own rule (the shared atoms of a residue
// with one other location come back under that location) and is not compared.
std::string ExpectedAtom(pdbData::ATOM const& record) {
    std::string name = record.name;
    std::string const element = Trimmed(record.element);
    bool const fourCharacters = name.size() == 4 && name.find(' ') == std::string::npos;
    if (fourCharacters && element == "H" && std::isdigit(static_cast<unsigned char>(name[3])))
        name = name.substr(3) + name.substr(0, 3);
    return AtomKey(record, Chemistry::AtomId(name.c_str()).Text(), record.resName, element);
}

std::string WrittenAtom(pdbData::ATOM const& record) {
    return AtomKey(record, record.name, record.resName, Trimmed(record.element));
}

TEST_P(RealPdbFile, ProteinModelWritesBackEveryAtomRecord) {
    std::string const path = kBenchDir + "/" + GetParam();
    testing::internal::CaptureStderr();  // residues of unknown type are reported there
    pdbData const input(path.c_str(), nullptr, false);
    Chemistry::Protein protein;
    protein.Add(input, nullptr);
    testing::internal::GetCapturedStderr();
    pdbData output;
    protein.WriteToPDB(output, nullptr);

    std::multiset<std::string> expected, written;
    for (pdbData::ATOM const* record : input.records) expected.insert(ExpectedAtom(*record));
    for (pdbData::ATOM const* record : output.records) {
        EXPECT_STRNE(record->resName, "   ") << WrittenAtom(*record);
        written.insert(WrittenAtom(*record));
    }
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), written.begin(), written.end(),
                        std::back_inserter(missing));
    std::set_difference(written.begin(), written.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_EQ(output.records.size(), input.records.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(missing.size(), 5); ++i)
        ADD_FAILURE() << "lost " << missing[i];
    for (std::size_t i = 0; i < std::min<std::size_t>(extra.size(), 5); ++i)
        ADD_FAILURE() << "gained " << extra[i];
}

INSTANTIATE_TEST_SUITE_P(Bench, RealPdbFile, ::testing::ValuesIn(BenchFiles()),
                         [](auto const& info) {
                             std::string name = info.param;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace

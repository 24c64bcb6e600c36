#include "pdbIO.h"

#include "CmnDef.h"
#include "FileEnumerators.h"
#include "HeteroResidues.h"
#include "InputWarning.h"
#include "NumberText.h"
#include "Paths.h"
#include "ResidueRuns.h"
#include "TextEncoding.h"
#include "TextLines.h"
#include "Text.h"
#include "aaResType.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>

namespace Chemistry {

namespace {

constexpr int kLineBuffer = 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

bool StartsWith(char const* line, char const* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// A character of a line as a message shows it.
std::string ColumnText(char c) {
    if (c == '\0' || c == '\n' || c == '\r') return "the line end";
    auto const code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F) return std::string("'") + c + "'";
    static char const digits[] = "0123456789ABCDEF";
    return std::string("the byte 0x") + digits[code >> 4] + digits[code & 15];
}

bool ChainSelected(char const* filter, char chain) {
    if (filter == nullptr || filter[0] == '\0') return true;
    return std::memchr(filter, chain, std::strlen(filter)) != nullptr;
}

// The atoms already filed under the record's residue position and alternate location.
template <typename Chains>
auto HeldLocation(Chains const& chains, pdbData::ATOM const& record) -> pdbData::RESIDUE::AltLocation const* {
    auto const chain = chains.find(record.res_pos.chainID);
    if (chain == chains.end()) return nullptr;
    auto const residue = chain->second.residues.find(record.res_pos.HashCode());
    if (residue == chain->second.residues.end()) return nullptr;
    auto const location = residue->second.locations.find(record.altLoc);
    return location == residue->second.locations.end() ? nullptr : &location->second;
}

// The line's first word as a message shows it.
std::string FirstWord(char const* line) {
    return orv::Numbers::Shown(std::string_view(line, std::strcspn(line, " \t\r\n")));
}

// Whether a HETATM line is one a protein's reading notes: one that names N, CA or C in
// columns 13-16, or one of an amino acid's residue (columns 18-20).
bool NotedHeteroLine(char const* line) {
    if (std::strlen(line) < 20) return false;
    std::string_view const name = orv::WithoutOuterBlanks(std::string_view(line + 12, 4));
    if (name == "N" || name == "CA" || name == "C") return true;
    char const residue[4] = {line[17], line[18], line[19], '\0'};
    return ResidueType(residue, false).Code != ResidueType::Unknown;
}


}  // namespace

bool pdbData::RESIDUE::AddATOM(ATOM* a) {
    bool const residue_is_new = locations.empty();
    ORV_ASSERT_AS(residue_is_new == (Position.HashCode() == 0),
                  "residue_is_new == ( Position.HashCode() == 0 )", "pdbIO",
                  "PDB parsing failed due to internal inconsistency arround " << Position);
    if (residue_is_new) {
        Position = a->res_pos;
    } else {
        ORV_ASSERT_AS(Position == a->res_pos, "Position == a->res_pos", "pdbIO",
                      "PDB parsing failed due to internal inconsistency arround " << a->res_pos);
    }
    auto [entry, created] = locations.try_emplace(a->altLoc);
    AltLocation& loc = entry->second;
    if (created) {
        loc.altLoc = a->altLoc;
        std::memcpy(loc.resName, a->resName, sizeof loc.resName);
    } else {
        ORV_ASSERT(loc.altLoc == a->altLoc && strcmp(loc.resName,a->resName)==0, "pdbIO",
                   "Internal inconsistency");
    }
    loc.atoms.push_back(a);
    return residue_is_new;
}

bool pdbData::CHAIN::AddATOM(ATOM* a) {
    if (chainID == 0) chainID = a->res_pos.chainID;
    ORV_ASSERT(chainID == a->res_pos.chainID, "pdbIO", "Internal inconsistency");
    return residues[a->res_pos.HashCode()].AddATOM(a);
}

pdbData::pdbData(char const* path, char const* chainFilter, bool readHetatm) {
    if (path != nullptr) ReadPDB(path, chainFilter, readHetatm);
}

bool pdbData::File(ATOM* record) {
    records.push_back(record);
    char const chain = record->res_pos.chainID;
    return chains.try_emplace(chain, chain).first->second.AddATOM(record);
}

bool pdbData::AddATOM(ATOM const& record) {
    ATOM& added = storage.emplace_back(record);
    added.origin = LineOrigin{};
    return File(&added);
}

char pdbData::WrittenChain(char chain) const { return segmentChains.count(chain) > 0 ? ' ' : chain; }

std::string pdbData::SegmentOf(ResidueID const& position) const {
    auto const chain = chains.find(position.chainID);
    if (chain == chains.end()) return {};
    auto const residue = chain->second.residues.find(position.HashCode());
    if (residue == chain->second.residues.end() || residue->second.locations.empty()) return {};
    std::vector<ATOM*> const& atoms = residue->second.locations.begin()->second.atoms;
    return atoms.empty() ? std::string() : std::string(atoms.front()->segment);
}

pdbData::ReadReport pdbData::ReadPDB(char const* path, char const* chainFilter, bool readHetatm) {
    FileHandle const f(std::fopen(path, "r"));
    if (f == nullptr) ORV_RAISE("pdbIO", "Unable to open file \"" << path << "\" (" << std::strerror(errno) << ")");
    char line[kLineBuffer];
    std::size_t number = 0;
    bool atoms_seen = false;
    std::size_t end_line = 0;  // the line of an END record, 0 before one
    std::string fault;
    // The atom lines left out with a warning as malformed, and the first one's line.
    std::size_t malformed_lines = 0;
    std::size_t first_malformed_line = 0;
    // The path as the records' origins name it, kept as long as the records are.
    char const* const source = sources_.emplace_back(path).c_str();
    ChainedHeteroResidues chained;
    ResidueRuns runs(*this, source, chained, [this](ATOM const& record) {
        if (File(&storage.emplace_back(record))) InputResIdSeq.push_back(record.res_pos);
    });
    // A record of a hetero residue, noted under the chain it is filed under.
    auto const NoteHeteroRecord = [&](ATOM& record) {
        runs.End();
        std::string const chain = ChainKey(record);
        record.res_pos.chainID = runs.ChainOf(record);
        chained.Note(record, chain, InputResIdSeq.size());
    };
    std::string text;
    // Records are read from a line's first characters, with a line feed for its end: a
    // longer line keeps only its beginning (an atom line's warning names what is left).
    for (orv::LineRead read; orv::ReadTextLine(f.get(), text, sizeof line - 1, read);) {
        ++number;
        if (number == 1)
            if (auto const encoding = orv::ForeignEncodingOf(text))
                ORV_RAISE("pdbIO", "The PDB file \"" << path << "\" is " << encoding->what
                                                     << ", and structures are read as plain text: " << encoding->advice);
        // The text after a NUL byte would be lost unseen: a file that holds one is no text
        // (and one filled with zeros is refused at its first byte, not read whole).
        if (read.nul_column != 0)
            ORV_RAISE("pdbIO", "Line " << number << " of the PDB file \"" << path << "\" holds a NUL byte in column "
                                       << read.nul_column << ": a PDB file is text");
        // A byte-order mark that an editor put before the first line is no part of it.
        std::size_t const mark = number == 1 ? orv::ByteOrderMarkLength(text) : 0;
        std::memset(line, 0, sizeof line);
        std::memcpy(line, text.data() + mark, text.size() - mark);
        if (read.ended && read.length < sizeof line - 1) line[text.size() - mark] = '\n';
        bool const atom_line = StartsWith(line, "ATOM") || StartsWith(line, "HETATM");
        // An mmCIF file has atom lines too, whose columns mean something else.
        if (!atoms_seen && (StartsWith(line, "data_") || StartsWith(line, "_atom_site.")))
            ORV_RAISE("pdbIO", "The file \"" << path << "\" is an mmCIF file (line " << number << " begins \""
                                              << FirstWord(line) << "\"), not a PDB file: structures are read in PDB "
                                              << "format only");
        // END ends the file: what follows (another file joined to it) is not read.
        if (end_line != 0) {
            if (!atom_line) continue;
            PrintInputWarning("\nWarning: " + LineOrigin{path, end_line}.Text() +
                              ": the file ends with this END record; the ATOM records after it are not read\n");
            break;
        }
        if (StartsWith(line, "END") && std::strchr(" \t\r\n", line[3]) != nullptr) {
            end_line = number;
            continue;
        }
        // Only the first model with atoms is read: further models repeat the same atoms.
        if (atoms_seen && (StartsWith(line, "ENDMDL") || StartsWith(line, "MODEL"))) break;
        atoms_seen = atoms_seen || atom_line;
        bool const hetero = StartsWith(line, "HETATM");
        if (StartsWith(line, "ATOM") || (hetero && (readHetatm || StartsWith(line + 17, "MSE")))) {
            ATOM record;
            record.isHetatm = line[0] == 'H';
            fault.clear();
            if (!record.Read(line, &fault, LineOrigin{source, number})) {
                if (malformed_lines++ == 0) first_malformed_line = number;
                continue;
            }
            if (!ChainSelected(chainFilter, record.res_pos.chainID)) continue;
            if (readHetatm) {
                // Every atom is taken (a frame's), whatever its residue's number: one whose
                // number cannot be read (hybrid-36, blank), or of a residue whose position
                // another residue holds under the same alternate location (solvent
                // numbered modulo 10,000), is kept, but not grouped.
                RESIDUE::AltLocation const* held = fault.empty() ? HeldLocation(chains, record) : nullptr;
                if (!fault.empty() || (held != nullptr && std::strcmp(held->resName, record.resName) != 0)) {
                    records.push_back(&storage.emplace_back(record));
                    continue;
                }
                if (File(&storage.emplace_back(record))) InputResIdSeq.push_back(record.res_pos);
                continue;
            }
            ReadAsMethionine(record);
            if (PhosphorylatedAminoAcid(record)) {
                if (!fault.empty())
                    ORV_RAISE("pdbIO", "Line " << number << " of the PDB file \"" << path << "\" cannot be read: "
                                               << fault);
                NoteHeteroRecord(record);
                continue;
            }
            // A number that cannot be read refuses the file only for a residue that is
            // modelled: the run's, once it is known.
            runs.Add(record, fault.empty() ? ResidueRuns::UnreadNumber{}
                                           : ResidueRuns::UnreadNumber{std::string(line + 22, 4), fault});
        } else if (hetero && !readHetatm && NotedHeteroLine(line)) {
            // A residue of a chain that the file marks as a hetero group, or a ligand.
            ATOM record;
            record.isHetatm = true;
            std::string unread;
            if (!record.Read(line, &unread, LineOrigin{source, number}) ||
                !ChainSelected(chainFilter, record.res_pos.chainID))
                continue;
            // One of the 20 amino acids needs its number, as its ATOM records would; a
            // ligand's number plays no part.
            if (!unread.empty() && ResidueType(record.resName, false).Code != ResidueType::Unknown)
                ORV_RAISE("pdbIO", "Line " << number << " of the PDB file \"" << path << "\" cannot be read: " << unread);
            if (unread.empty()) NoteHeteroRecord(record);
        } else if (StartsWith(line, "TER")) {
            runs.End();
            chained.ChainEnded();
        } else if (StartsWith(line, "CRYST1 ")) {
            crystal_info.cryst.Read(line);
        } else if (StartsWith(line, "SCALE")) {
            int const i = line[5] - '1';
            if (i < 0 || i >= 3)
                ORV_RAISE("pdbIO", "Line " << number << " of the PDB file \"" << path << "\" cannot be read: a SCALE "
                                           << "record is numbered 1, 2 or 3 in column 6, not " << ColumnText(line[5]));
            crystal_info.scale[i].Read(line);
        }
    }
    if (!readHetatm) {
        runs.End();
        for (ATOM const& record : chained.Resolve(*this, source)) File(&storage.emplace_back(record));
        runs.ReportSegments();
        runs.ReportLeftOut();
    }
    Validate();
    ReadReport report;
    if (records.empty() && malformed_lines != 0) {
        std::string const first = std::to_string(first_malformed_line);
        report.allAtomLinesMalformed =
            malformed_lines == 1 ? "its only atom line, line " + first + ", is malformed (a warning above names it)"
                                 : "every one of its " + std::to_string(malformed_lines) +
                                       " atom lines is malformed, the first on line " + first +
                                       " (each is named in a warning above)";
    }
    return report;
}

void pdbData::Validate() const {
    for (ATOM const& record : storage)
        ORV_ASSERT_AS(std::memchr(record.extraText, '\0', MAX_EXTRA_TEXT_LENGTH) != nullptr,
                      "++i < MAX_EXTRA_TEXT_LENGTH", "pdbIO", "Buffer overrun in the extra text");
}

void pdbData::WritePDB(std::FILE* f, char chain) const {
    ORV_ASSERT_AS(f != nullptr, "f != NULL", "pdbIO", "Invalid argument");
    crystal_info.Write(f);
    if (storage.empty()) return;
    char line[512];
    // The chain column as written: the given chain, or the one the record was read with.
    auto const put = [&] {
        line[21] = chain != 0 ? chain : WrittenChain(line[21]);
        std::fputs(line, f);
    };
    ATOM const* previous = nullptr;
    for (ATOM const& record : storage) {
        if (previous != nullptr && ChainEndsBetween(*previous, record)) {
            previous->WriteChainEnd(line);
            put();
        }
        record.Write(line);
        put();
        previous = &record;
    }
    previous->WriteChainEnd(line);
    put();
    // Blank to column 80, as the PDB writes it (some readers take the first six columns).
    std::fprintf(f, "%-80s\n", "END");
}

void pdbData::WritePDB(char const* path, char chain) const {
    FileHandle const f(std::fopen(path, "w"));
    ORV_ASSERT_AS(f != nullptr, "f != NULL", "pdbIO", "Unable write to file " << path);
    WritePDB(f.get(), chain);
}

int LoadPDBs(std::map<std::string, orv::rc_ptr<pdbData>>& out, char const* pattern,
             std::map<std::string, std::string> const* filters) {
    orv::Utilities::FilesEnumerator files;
    files.Enumerate(pattern);
    int stored = 0;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        std::string const& path = files[i];
        std::string const key = orv::GetFilename(path.c_str());
        char const* chainFilter = nullptr;
        if (filters != nullptr) {
            std::string lookup = key;
            orv::ToLower(lookup.data());
            auto const entry = filters->find(lookup);
            if (entry == filters->end()) continue;
            chainFilter = entry->second.c_str();
        }
        try {
            orv::rc_ptr<pdbData> pdb;
            pdb.New()->ReadPDB(path.c_str(), chainFilter, false);
            if (pdb->records.empty()) continue;
            out[key] = pdb;
            ++stored;
        } catch (char const* error) {
            orv::Color::Scope const color(159);
            orv::get_printf_ptr()("\nFailed to load %s\n%s\n", key.c_str(), error);
        }
    }
    return stored;
}

int LoadPdbChainsFilter(char const* path, std::map<std::string, std::string>& out) {
    FileHandle const f(orv::OpenFileOrDie("rt", path));
    int taken = 0;
    std::string line;
    while (orv::ReadTextLine(f.get(), line)) {
        std::size_t const start = line.find_first_not_of(" \t\v\f");
        if (start == std::string::npos) continue;
        std::size_t const end = std::min(line.find_first_of(" \t\v\f", start), line.size());
        std::string word = line.substr(start, end - start);
        orv::ToLower(word.data());
        out[word] = line.substr(end);
        ++taken;
    }
    return taken;
}

}  // namespace Chemistry

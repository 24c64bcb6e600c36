// The text files of the interaction graph, written for inspection: the self energy of
// every rotamer and the table of every interacting object pair, and the companion ".rd"
// file with the class of every rotamer.
#include "Space.h"

#include "ClientOutput.h"
#include "EnergyText.h"
#include "GraphCompanion.h"
#include "InterfaceCall.h"
#include "Rotameric.h"
#include "StopWatch.h"
#include "WriteSignals.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <memory>
#include <string>
#include <vector>

namespace {

using orv::Utilities::PrintStopWatch;
using orv::Utilities::StopWatchC;

// The indices of the rotamers listed for an object: all, or the active ones.
std::vector<unsigned short> ListedRotamers(TRotameric const* object, bool allRotamers) {
    std::vector<unsigned short> listed;
    for (unsigned short k = 0; k < object->CountRotamers(); ++k)
        if (allRotamers || object->rotamers[k]->isActive()) listed.push_back(k);
    return listed;
}

// The class word's bytes, least significant first, one per chi angle (at least one).
std::string ClassText(TRotamer const* rotamer) {
    std::uint32_t const word = rotamer->Class();
    unsigned const n = rotamer->GetAngles(nullptr, nullptr);
    std::string text = std::to_string(static_cast<int>(static_cast<std::int8_t>(word & 0xFF)));
    for (unsigned k = 1; n > 1 && k < n && k < 4; ++k) {
        text += '.';
        text += std::to_string(static_cast<int>(static_cast<std::int8_t>((word >> (8 * k)) & 0xFF)));
    }
    return text;
}

// A text made in memory through a C stream, then written into another stream.
class MemoryText {
public:
    MemoryText() : stream_(open_memstream(&data_, &size_)) {
        if (stream_ == nullptr) throw std::bad_alloc();
    }
    MemoryText(MemoryText const&) = delete;
    MemoryText& operator=(MemoryText const&) = delete;
    ~MemoryText() {
        std::fclose(stream_);
        std::free(data_);
    }

    std::FILE* Stream() const { return stream_; }

    // Writes the text into `out`; a failure shows in its error flag.
    void WriteTo(std::FILE* out) {
        if (std::fflush(stream_) != 0) throw std::bad_alloc();
        if (size_ > 0) std::fwrite(data_, 1, size_, out);
        std::fflush(out);
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

}  // namespace

std::unique_ptr<TUPEX::ClientOutput> CConformationalSpace::InteractionGraphFile(std::string const& path,
                                                                               bool allRotamers,
                                                                               bool companionFollows) const {
    auto file = std::make_unique<TUPEX::ClientOutput>(readFiles, path,
                                                      "\nFailed to write interaction graph to " + path + "\n", false);
    WriteInteractionGraph(file->Stream(), allRotamers, companionFollows);
    return file;
}

std::unique_ptr<TUPEX::ClientOutput> CConformationalSpace::RotamersInfoFile(std::string const& path,
                                                                           bool allRotamers) const {
    auto file = std::make_unique<TUPEX::ClientOutput>(readFiles, TUPEX::GraphCompanionPath(path),
                                                      "\nFailed to write rotamers info to " + path + "\n", false);
    WriteRotamersInfo(file->Stream(), allRotamers);
    return file;
}

bool CConformationalSpace::WriteInteractionGraph(char const* path, bool allRotamers) const {
    return InteractionGraphFile(path, allRotamers, false)->Write();
}

void CConformationalSpace::WriteInteractionGraph(std::FILE* stream, bool allRotamers, bool companionFollows) const {
    ConstRotamericList objects;
    std::uint32_t const n = GetRotamerics(objects, true);
    std::vector<std::vector<unsigned short>> listed;
    for (std::uint32_t i = 0; i < n; ++i) {
        listed.push_back(ListedRotamers(objects[i], allRotamers));
        std::fprintf(stream, "%-11s", objects[i]->IdString());
        for (unsigned short const r : listed[i])
            std::fprintf(stream, " %s", TUPEX::EnergyText(objects[i]->rotamers[r]->GetSelfEnergy(), 7, 3).c_str());
        std::fputs("\n", stream);
    }

    bool lastLineOpen = false;  // the text ends in a pair's closing brace
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j <= i; ++j) {
            void const* data = nullptr;
            orv::Graphs::PairEnergyFn const E = GetInteractionTableView<TRotameric>(objects[i], objects[j], &data);
            if (E == nullptr) continue;
            bool interacting = false;
            for (unsigned short const r : listed[i])
                for (unsigned short const s : listed[j])
                    if (std::fabs(E(data, r, s)) > 0.0005) interacting = true;
            if (!interacting) continue;
            std::fprintf(stream, "\n%s - %s\n{", objects[i]->IdString(), objects[j]->IdString());
            for (unsigned short const r : listed[i]) {
                std::fputs("\n\t", stream);
                for (unsigned short const s : listed[j])
                    std::fprintf(stream, " %s", TUPEX::EnergyText(E(data, r, s), 6, 3).c_str());
            }
            std::fputs("\n}", stream);
            lastLineOpen = true;
        }
    if (companionFollows && lastLineOpen) std::fputs("\n", stream);
}

void CConformationalSpace::WriteRotamersInfo(char const* path, bool allRotamers) const {
    RotamersInfoFile(path, allRotamers)->Write();
}

void CConformationalSpace::WriteRotamersInfo(std::FILE* stream, bool allRotamers) const {
    ConstRotamericList objects;
    std::uint32_t const n = GetRotamerics(objects, true);
    for (std::uint32_t i = 0; i < n; ++i)
        for (unsigned short const r : ListedRotamers(objects[i], allRotamers))
            std::fprintf(stream, "%-11s  %-10s\n", objects[i]->IdString(), ClassText(objects[i]->rotamers[r]).c_str());
}

void CConformationalSpace::WriteGraphFiles(std::FILE* graph, std::FILE* classes) const try {
    ORV_REQUIRE(graph != nullptr && classes != nullptr, kSpaceUnit, "Null pointer argument");
    // The texts are made under the lock and written out after it: a stream that keeps the
    // writer waiting (a pipe not read yet) holds up this thread alone.
    StopWatchC watch;
    MemoryText graphText, classesText;
    {
        TUPEX::InterfaceCall const call(this);
        WriteInteractionGraph(graphText.Stream(), true, TUPEX::CompanionFollowsGraph(graph, classes));
        WriteRotamersInfo(classesText.Stream(), true);
    }
    {
        // The client's streams may be pipes whose reader has gone: their writes fail, as
        // the client sees by the streams' error flags, and the client lives.
        orv::WriteSignalsHeld const signals;
        graphText.WriteTo(graph);
        classesText.WriteTo(classes);
    }
    TUPEX::InterfaceCall const call(this);
    PrintStopWatch(watch, "Writing_InteractionGraph_File");
} catch (...) {
    TUPEX::CallFailed(this);
}

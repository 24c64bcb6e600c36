// The optimizer's directed graph: vertices with numbered arc slots, in-lists and a
// lookup of their arcs by target, ids recycled through a pool, and ordered vertex sets.
// A traits type supplies what every vertex and arc carries, the inline arc capacity,
// and how a vertex finds its arc to another (`kArcLookup`).
#pragma once

#include "CmnDef.h"
#include "SetContainer.h"
#include "TrackedBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <utility>

namespace orv::Graphs {

inline constexpr char kGraphSource[] = "source/Graph";

// Modes of CreateArcTo: a new arc must not exist yet, or an existing one is kept.
enum class ArcMode { kNew = 0, kKeepExisting = 3 };

// How a vertex finds its arc to a given vertex: through a map over every id of the graph
// (one read, room for every id), through its arcs' target ids kept sorted (a binary
// search, room for its own arcs only), or by scanning its arcs (for one or two arcs).
enum class ArcLookup { kIdMap, kSortedIds, kScan };

// Slot numbers are signed 16-bit: no vertex holds more arcs than this.
inline constexpr std::uint32_t kMaxArcCapacity = 0x7FFF;

template <typename Traits>
class Graph {
public:
    using traits_type = Traits;
    class Vertex;
    class VertexSet;

    struct Arc : Traits::arc_base {
        Vertex* target = nullptr;
        std::uint16_t inIndex = 0;  // position of the source in the target's in-list
    };

    class Vertex : public Traits::vertex_base {
    public:
        template <typename... Args>
        Vertex(std::uint16_t id_, std::uint16_t position_, std::uint32_t arcCapacity,
               std::uint32_t inCapacity, std::uint16_t idRange, Args&&... args)
            : Traits::vertex_base(std::forward<Args>(args)...),
              id(id_),
              position(position_),
              arcSlots(static_cast<std::uint16_t>(arcCapacity)),
              inVertex(inCapacity, 0),
              arcMap(kLookup == ArcLookup::kIdMap
                         ? TrackedArray<std::uint16_t>(std::size_t{idRange} + 1, kGraphSource, __LINE__)
                         : nullptr) {
            if constexpr (kLookup == ArcLookup::kSortedIds) arcKeys.reset_capacity(arcCapacity, nullptr);
        }
        ~Vertex() { TrackedArrayDelete(arcMap); }
        Vertex(Vertex const&) = delete;
        Vertex& operator=(Vertex const&) = delete;

        std::uint16_t id;
        std::uint16_t position;  // index of the id in the graph's id pool
        // Arcs live in numbered slots (from 1). Its list of used slot numbers holds them
        // in creation order (moved by removals); the free numbers lie beyond its end.
        Memory::SetContainer<Memory::Allocator<Arc, false, false, true>, Traits::kInlineArcs> arcSlots;
        TrackedInlineList<Vertex*, Traits::kInlineArcs> inVertex;
        // With ArcLookup::kIdMap, per vertex id: 0 without an arc to it, else the 1-based
        // place in usedSlots. Null otherwise.
        std::uint16_t* arcMap;

        std::uint32_t OutDegree() const { return static_cast<std::uint32_t>(arcSlots.size()); }
        std::uint32_t InDegree() const { return static_cast<std::uint32_t>(inVertex.size()); }
        std::uint32_t MaxInDegree() const { return static_cast<std::uint32_t>(inVertex.max_size()); }

        // The k-th arc (from 0) in usedSlots order.
        Arc& OutArc(std::uint32_t k) const { return arcSlots.elements[arcSlots.used[k] - 1u]; }
        Arc* ArcTo(Vertex const* target) const {
            if constexpr (kLookup == ArcLookup::kSortedIds) {
                ArcKey const* const key = FindKey(target->id);
                return key == nullptr ? nullptr : &arcSlots.elements[key->slot - 1];
            } else {
                std::uint16_t const place = PlaceOf(target);
                return place == 0 ? nullptr : &OutArc(place - 1u);
            }
        }
        bool HasArcTo(Vertex const* target) const {
            if constexpr (kLookup == ArcLookup::kSortedIds)
                return FindKey(target->id) != nullptr;
            else
                return PlaceOf(target) != 0;
        }

        Arc& CreateArcTo(Vertex* target, ArcMode mode) {
            if (Arc* const existing = ArcTo(target)) {
                if (mode == ArcMode::kNew)
                    ORV_RAISE("Graph", "Arc already exists. Explicit parallel arcs are not allowed.");
                return *existing;
            }
            if (arcSlots.size() == arcSlots.capacity()) GrowArcSlots();
            if (target->inVertex.size() == target->inVertex.max_size()) target->GrowInList();
            auto const inIndex = static_cast<std::uint16_t>(target->inVertex.size());
            target->inVertex.push_back(this);
            auto const slot = arcSlots.take();
            Arc& arc = arcSlots.slot(slot);
            arc.target = target;
            arc.inIndex = inIndex;
            if constexpr (kLookup == ArcLookup::kIdMap)
                arcMap[target->id] = static_cast<std::uint16_t>(arcSlots.size());
            if constexpr (kLookup == ArcLookup::kSortedIds) InsertKey(target->id, slot);
            return arc;
        }

        void delete_arc_to(Vertex* target, std::uint16_t targetId) {
            std::uint16_t place = 0;
            if constexpr (kLookup == ArcLookup::kIdMap)
                place = arcMap[targetId];
            else if constexpr (kLookup == ArcLookup::kSortedIds)
                place = PlaceOfKey(FindKey(targetId));
            else
                place = PlaceOf(target);
            if (place == 0) return;
            Arc& arc = OutArc(place - 1u);
            std::uint16_t const hole = arc.inIndex;
            std::swap(target->inVertex[hole], target->inVertex[target->inVertex.size() - 1]);
            ORV_ASSERT_AS(target->inVertex.pop_back() == this, "pTarget->inVertex.pop_back() == this",
                          "Graph", "Logical contradiction in the internal graph representation");
            if (hole < target->inVertex.size()) target->inVertex[hole]->ArcTo(target)->inIndex = hole;
            if constexpr (kLookup == ArcLookup::kSortedIds) EraseKey(targetId);
            arcSlots.release_at(place);
            if constexpr (kLookup == ArcLookup::kIdMap) {
                arcMap[targetId] = 0;
                if (place <= arcSlots.size()) arcMap[OutArc(place - 1u).target->id] = place;
            }
        }

        // Deletes the outgoing arcs (last used slot first), then the incoming ones.
        void DeleteAllArcs() {
            while (arcSlots.size() != 0) {
                Vertex* const target = OutArc(OutDegree() - 1).target;
                delete_arc_to(target, target->id);
            }
            while (inVertex.isNotEmpty()) inVertex[inVertex.size() - 1]->delete_arc_to(this, id);
        }

    private:
        static constexpr ArcLookup kLookup = Traits::kArcLookup;

        // The target id and slot number of one arc; kept sorted by id.
        struct ArcKey {
            std::uint16_t id;
            std::int16_t slot;
        };
        struct NoKeys {};
        [[no_unique_address]] std::conditional_t<kLookup == ArcLookup::kSortedIds,
                                                 TrackedInlineList<ArcKey, Traits::kInlineArcs>, NoKeys>
            arcKeys;

        static bool KeyBelow(ArcKey const& key, std::uint16_t targetId) { return key.id < targetId; }
        ArcKey* FindKey(std::uint16_t targetId) const {
            ArcKey* const at = std::lower_bound(arcKeys.begin(), arcKeys.end(), targetId, KeyBelow);
            return at != arcKeys.end() && at->id == targetId ? at : nullptr;
        }
        void InsertKey(std::uint16_t targetId, std::int16_t slot) {
            ArcKey* const at = std::lower_bound(arcKeys.begin(), arcKeys.end(), targetId, KeyBelow);
            arcKeys.push_back({targetId, slot});
            std::rotate(at, arcKeys.end() - 1, arcKeys.end());
        }
        void EraseKey(std::uint16_t targetId) {
            ArcKey* const at = FindKey(targetId);
            std::copy(at + 1, arcKeys.end(), at);
            arcKeys.resize(arcKeys.size() - 1);
        }
        // The 1-based place in usedSlots of the keyed arc's slot, 0 without a key.
        std::uint16_t PlaceOfKey(ArcKey const* key) const {
            if (key == nullptr) return 0;
            auto const& used = arcSlots.used;
            return static_cast<std::uint16_t>(std::find(used.begin(), used.end(), key->slot) - used.begin() + 1);
        }
        // The 1-based place in usedSlots of the arc to `target`, 0 without one.
        std::uint16_t PlaceOf(Vertex const* target) const {
            if constexpr (kLookup == ArcLookup::kIdMap) {
                return arcMap[target->id];
            } else {
                for (std::uint32_t k = 0; k < OutDegree(); ++k)
                    if (OutArc(k).target == target) return static_cast<std::uint16_t>(k + 1);
                return 0;
            }
        }

        // A full vertex doubles its arc storage: arcs are addressed by slot number, so
        // moving them keeps every reference valid. The new slots join the free numbers.
        void GrowArcSlots() {
            auto const capacity = static_cast<std::uint32_t>(arcSlots.capacity());
            std::uint32_t const grown = GrownCapacity(capacity);
            auto& elements = arcSlots.elements;
            elements.resize(capacity);  // every slot takes part in the move
            GrowKeepingElements(elements, grown);
            elements.resize(0);
            auto& used = arcSlots.used;
            GrowKeepingElements(used, grown);
            std::size_t const inUse = used.size();
            used.resize(grown);
            for (std::uint32_t s = capacity; s < grown; ++s) used[s] = static_cast<std::int16_t>(s + 1);
            used.resize(inUse);
            if constexpr (kLookup == ArcLookup::kSortedIds) GrowKeepingElements(arcKeys, grown);
        }
        void GrowInList() { GrowKeepingElements(inVertex, GrownCapacity(MaxInDegree())); }
        static std::uint32_t GrownCapacity(std::uint32_t capacity) {
            ORV_ASSERT(capacity < kMaxArcCapacity, "Graph", "Too many arcs at one vertex");
            return std::min(std::max(2 * capacity, 1u), kMaxArcCapacity);
        }
    };

    // An ordered set of vertices of one graph with constant-time membership by id.
    class VertexSet {
    public:
        VertexSet() = default;
        VertexSet(std::uint16_t idRange, std::uint32_t capacity) { Reshape(idRange, capacity); }
        virtual ~VertexSet() { TrackedArrayDelete(positionMap_); }
        VertexSet(VertexSet const&) = delete;
        VertexSet& operator=(VertexSet const&) = delete;

        // Empties the set and sizes it for ids 1..idRange and `capacity` members.
        void Reshape(std::uint16_t idRange, std::uint32_t capacity) {
            if (idRange != idRange_) {
                TrackedArrayDelete(positionMap_);
                positionMap_ = nullptr;
                idRange_ = idRange;
                if (idRange != 0) {
                    positionMap_ =
                        TrackedArray<std::uint16_t>(std::size_t{idRange} + 1, kGraphSource, __LINE__);
                    std::fill_n(positionMap_, std::size_t{idRange} + 1, kAbsent);
                }
            } else {
                clear();
            }
            members_.reset_capacity(capacity, nullptr);
        }

        // Raises the room for members to `capacity`, moving them through `buffer` (which
        // must hold them all) so that they keep their order and positions.
        void Regrow(std::uint32_t capacity, TrackedList<Vertex*>& buffer) {
            MoveThrough(members_, capacity, buffer);
        }

        void add(Vertex* v) {
            if (positionMap_[v->id] != kAbsent) return;
            positionMap_[v->id] = static_cast<std::uint16_t>(members_.size());
            members_.push_back(v);
        }
        bool contains(Vertex const* v) const { return positionMap_[v->id] != kAbsent; }
        std::uint16_t PositionOf(Vertex const* v) const { return positionMap_[v->id]; }
        void remove(Vertex* v) {
            std::uint16_t const place = positionMap_[v->id];
            if (place == kAbsent) return;
            std::size_t const last = members_.size() - 1;
            if (place != last) {
                members_[place] = members_[last];
                positionMap_[members_[place]->id] = place;
            }
            positionMap_[v->id] = kAbsent;
            members_.resize(last);
        }
        void clear() {
            for (Vertex* v : members_) positionMap_[v->id] = kAbsent;
            members_.clear();
        }

        std::uint32_t size() const { return static_cast<std::uint32_t>(members_.size()); }
        std::uint32_t capacity() const { return static_cast<std::uint32_t>(members_.max_size()); }
        bool isEmpty() const { return members_.isEmpty(); }
        Vertex* operator[](std::uint32_t i) const { return members_[i]; }
        Vertex** begin() const { return members_.begin(); }
        Vertex** end() const { return members_.end(); }
        std::uint16_t IdRange() const { return idRange_; }

        // Writes the undirected graph of the set as text: one "q -- p;" line for every
        // member q with an arc to a member p before it. False when the file can't be written.
        bool WriteToFile(char const* path) const {
            std::FILE* const file = std::fopen(path, "wt");
            if (file == nullptr) return false;
            std::fputs("graph G\n{\n", file);
            for (std::uint32_t q = 0; q < size(); ++q)
                for (std::uint32_t p = 0; p < q; ++p)
                    if (members_[q]->HasArcTo(members_[p]))
                        std::fprintf(file, "%i -- %i;\n", members_[q]->id, members_[p]->id);
            std::fputs("}", file);
            return std::fclose(file) == 0;
        }

        static constexpr std::uint16_t kAbsent = 0xFFFF;

    private:
        std::uint16_t idRange_ = 0;
        TrackedList<Vertex*> members_;
        std::uint16_t* positionMap_ = nullptr;
    };

    // A graph for vertex ids 1..idRange.
    explicit Graph(std::uint16_t idRange)
        : idPool(idRange, idRange),
          vertexById(TrackedArray<Vertex*>(std::size_t{idRange} + 1, kGraphSource, __LINE__)) {
        for (std::uint32_t i = 0; i < idRange; ++i) idPool[i] = static_cast<std::uint16_t>(i + 1);
        idPool.resize(0);
    }
    virtual ~Graph() {
        for (std::uint32_t p = 0; p < VertexCount(); ++p) {
            std::uint16_t const id = idPool[p];
            vertexById[id]->DeleteAllArcs();
            TrackedDelete(vertexById[id]);
            vertexById[id] = nullptr;
        }
        TrackedArrayDelete(vertexById);
    }
    Graph(Graph const&) = delete;
    Graph& operator=(Graph const&) = delete;

    // Makes a vertex with the next free id; its data part is built from `args`.
    template <typename... Args>
    Vertex* AddVertex(std::uint32_t arcCapacity, std::uint32_t inCapacity, Args&&... args) {
        ORV_ASSERT(idPool.size() < idPool.max_size(), "Graph", "No free vertex id left");
        auto const position = static_cast<std::uint16_t>(idPool.size());
        std::uint16_t const id = idPool.m_end[0];
        idPool.resize(idPool.size() + 1);
        arcCapacity = std::min(arcCapacity, kMaxArcCapacity);
        inCapacity = std::min(inCapacity, kMaxArcCapacity);
        Vertex* const v = TrackedNew<Vertex>(kGraphSource, __LINE__, id, position, arcCapacity,
                                             inCapacity, IdRange(), std::forward<Args>(args)...);
        vertexById[id] = v;
        return v;
    }

    // Takes the vertex out of the id pool (the last id in use takes its place),
    // deletes its arcs and releases it.
    void RemoveVertex(Vertex* v) {
        std::size_t const last = idPool.size() - 1;
        std::swap(idPool[v->position], idPool[last]);
        idPool.resize(last);
        if (v->position < last) vertexById[idPool[v->position]]->position = v->position;
        vertexById[v->id] = nullptr;
        v->DeleteAllArcs();
        TrackedDelete(v);
    }

    std::uint32_t VertexCount() const { return static_cast<std::uint32_t>(idPool.size()); }
    // The vertex whose id stands at place p of the id pool.
    Vertex* VertexAt(std::uint32_t p) const { return vertexById[idPool[p]]; }
    Vertex* VertexById(std::uint16_t id) const { return vertexById[id]; }
    std::uint16_t IdRange() const { return static_cast<std::uint16_t>(idPool.max_size()); }
    // The id the next new vertex gets (0 when every id is in use).
    std::uint16_t NextFreeId() const {
        return idPool.size() < idPool.max_size() ? idPool.m_end[0] : std::uint16_t{0};
    }

    // Every arc has its reverse.
    bool isSymmetric() const {
        for (std::uint32_t p = 0; p < VertexCount(); ++p) {
            Vertex const* const v = VertexAt(p);
            for (std::uint32_t k = 0; k < v->OutDegree(); ++k)
                if (!v->OutArc(k).target->HasArcTo(v)) return false;
        }
        return true;
    }

protected:
    // Ids in use in creation order (moved by removals); free ids lie beyond the end.
    TrackedList<std::uint16_t> idPool;
    Vertex** vertexById;  // indexed by id from 1
};

}  // namespace orv::Graphs

// Node signs at a level, packed 64 to a word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KxLargeArray.h"
#include "gridlux/KiDataSet.h"

// Bit k of word k / 64 is set when the value of node beginNodeId + k is strictly below the level
// (a value equal to it, above it or not a number leaves it clear). The crossing-cell scan reads
// these words; the cells' marching-case query reads the same signs as a bit vector.
class KxNodeSignWords {
 public:
  // Signs of the nodes [beginNodeId, beginNodeId + numNodes) at level; returns how many values
  // equal the level. parallel: on the module's task arena (values read from several threads).
  std::size_t compute(const KiScalardSetI& values, std::size_t beginNodeId, std::size_t numNodes,
                      double level, bool parallel = false);
  // The same from values held in an array: values[k] is the value of node beginNodeId + k.
  std::size_t compute(const double* values, std::size_t numNodes, double level,
                      bool parallel = false);
  // After a compute at level that found some but not all values equal to it: moves the level off
  // them as shiftIsovalue does, and the signs with it, in one more scan of the values (the values
  // equal to the level are those compute noted). That scan keeps the values nearest the level, from
  // which the further rounds, when rounding swallows the steps, are answered; a round that needs
  // values past them scans again. The set's getMax is asked as shiftIsovalue asks it.
  // Returns the moved level. parallel as for compute.
  double nudge(const KiScalardSetI& values, std::size_t beginNodeId, std::size_t numNodes,
               double level, bool parallel = false);
  // The same from values held in an array, those of set (of the library's own, whose maximum is
  // at least every value above the level: it is asked only when no value lies above).
  double nudge(const double* values, std::size_t numNodes, double level, const KiScalardSetI& set,
               bool parallel = false);
  // The signs of the last compute as a bit vector of numNodes bits.
  void unpack(std::vector<bool>& bits, std::size_t numNodes, bool parallel = false) const;

  // Null while empty.
  const std::uint64_t* data() const { return m_words.empty() ? nullptr : m_words.data(); }

 private:
  // Words [firstWord, endWord) of compute; wordValues(first, count, buffer) returns the values of
  // nodes beginNodeId + first ... + count - 1 (in buffer, room for 64, or elsewhere). Returns
  // their count of values equal to the level.
  template <typename WordValues>
  std::size_t computeWords(const WordValues& wordValues, std::size_t numNodes, double level,
                           std::size_t firstWord, std::size_t endWord);
  template <typename WordValues>
  std::size_t computeAll(const WordValues& wordValues, std::size_t numNodes, double level,
                         bool parallel);
  // The values on one side of a level as keys that grow away from it (the values above the level,
  // the negated values below it): the nearest distinct keys up to an edge, kCapacity at most, in
  // ascending order, and the smallest key not held, so that every value of the side is held or at
  // or past that one.
  struct NearValues {
    static constexpr std::size_t kCapacity = 16;
    explicit NearValues(double edgeKey) : edge(edgeKey) {}
    // Whether key would be held: up to the edge, and there is room or it comes before the last.
    bool admits(double key) const;
    // Holds key, unless held already, when it is admitted, and passes on what is left out.
    void insert(double key);
    // Notes a key that is not held.
    void pass(double key);
    void merge(const NearValues& other);
    // Whether the side has a value, and the nearest one's key.
    bool any() const { return count != 0 || hasNext; }
    double nearest() const { return count != 0 ? keys[0] : next; }

    double edge;
    std::size_t count = 0;
    std::array<double, kCapacity> keys{};
    bool hasNext = false;
    double next = 0.0;
  };
  // The values next to a level on either side, enough of them to answer the nudge's further
  // rounds without reading the values again.
  struct Neighbours {
    explicit Neighbours(double level);
    NearValues above;
    NearValues below;
    // Some value equals the level.
    bool hasEqual = false;
  };
  template <typename WordValues>
  Neighbours findNeighbours(const WordValues& wordValues, std::size_t numNodes, double level,
                            bool parallel);
  // Adds the values of word w, values[0, count), to n.
  void addWordNeighbours(const double* values, std::size_t count, double level, std::size_t w,
                         Neighbours& n) const;
  // The smallest |value - base| above below (DBL_MAX: none) from the neighbours of level, into
  // nearest; false when values the neighbours do not hold could be nearer.
  static bool nearestBeyondFrom(const Neighbours& n, double level, double base, double below,
                                double& nearest);
  // The smallest |value - base| above below (DBL_MAX: none), as shiftIsovalue's scans give it.
  template <typename WordValues>
  double findNearestBeyond(const WordValues& wordValues, std::size_t numNodes, double base,
                           double below, bool parallel) const;
  // The nudge from the neighbours; maximum() gives the set's maximum.
  template <typename WordValues, typename Maximum>
  double nudgeFrom(const WordValues& wordValues, std::size_t numNodes, double level,
                   bool askMaximum, const Maximum& maximum, bool parallel);
  // Sets the bits of words [firstWord, endWord) in bits, which is all clear there.
  void unpackWords(std::vector<bool>& bits, std::size_t firstWord, std::size_t endWord) const;

  // Every word is written by compute; a new extractor finds them in the pooled storage.
  KxLargeUninitVector<std::uint64_t> m_words;
  // Per word, the values equal to the level of the last compute.
  KxLargeUninitVector<std::uint64_t> m_equalWords;
};

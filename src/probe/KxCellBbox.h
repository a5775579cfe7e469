// Bounding boxes of the cells of one mesh: a calculator per mesh kind and a manager that computes
// a box on each request or stores every box once per build.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "framework/KxLargeArray.h"
#include "framework/KxParallel.h"
#include "gridlux/KbVec3.h"
#include "probe/KxBox3d.h"

// Whether calculator class C computes the boxes of consecutive cells at once for the positions of
// walk Walk (computeBboxes, the octree's box pass), by its BatchWalk.
template <typename C, typename Walk, typename = void>
struct KxHasBatchBoxes : std::false_type {};
template <typename C, typename Walk>
struct KxHasBatchBoxes<C, Walk, std::void_t<typename C::BatchWalk>>
    : std::is_same<typename C::BatchWalk, Walk> {};

// T is the cell id: std::size_t for unstructured meshes, KxTriplet for (i, j, k) cells.
// The mesh-kind subclasses create the calculator, and the storing manager when caching is asked
// for. The octree hands the calculator to the manager at the start of every build.
template <typename T>
class KxCellBbox {
 public:
  class Calculator {
   public:
    virtual ~Calculator() = default;
    // Writes the box of cell id into box.
    virtual void computeBbox(const T& id, KxBox3d& box) const = 0;
  };

  class Manager {
   public:
    virtual ~Manager() = default;
    // Makes the manager ready to answer for the mesh's current state.
    virtual void setCalculator(const Calculator* calculator) = 0;
    // The box of id; a computing manager returns its scratch box, valid until the next request.
    virtual const KxBox3d& getBbox(const T& id) = 0;
    virtual KxBox3d& copyBbox(KxBox3d& box, const T& id) const = 0;
    // Writes nothing shared, so several threads may ask at once.
    virtual bool isPointInBbox(const KbVec3<double>& point, const T& id) const = 0;
  };

  // Computes every box on request.
  class SimpleManager : public Manager {
   public:
    void setCalculator(const Calculator* calculator) override { m_calculator = calculator; }
    const KxBox3d& getBbox(const T& id) override {
      m_calculator->computeBbox(id, m_scratch);
      return m_scratch;
    }
    KxBox3d& copyBbox(KxBox3d& box, const T& id) const override {
      box = KxBox3d::empty();
      m_calculator->computeBbox(id, box);
      return box;
    }
    bool isPointInBbox(const KbVec3<double>& point, const T& id) const override {
      KxBox3d box;
      return copyBbox(box, id).contains(point);
    }

   private:
    const Calculator* m_calculator = nullptr;
    KxBox3d m_scratch = KxBox3d::empty();
  };

  // Boxes computed once per build by setCalculator and looked up afterwards; a dead cell's is the
  // empty box, which holds no point.
  class StorageManager : public Manager {
   public:
    // In a mapping kept for the next build once large (KxMappedAllocator); a resize leaves the
    // boxes unwritten, so the threads of the store pass are the first to touch their pages.
    using Boxes = KxMappedUninitVector<KxBox3d>;

    KxBox3d& copyBbox(KxBox3d& box, const T& id) const override {
      box = storedBbox(id);
      return box;
    }
    bool isPointInBbox(const KbVec3<double>& point, const T& id) const override {
      return storedBbox(id).contains(point);
    }
    const KxBox3d& getBbox(const T& id) override { return storedBbox(id); }
    // Every stored box, at the cell's linear index.
    const Boxes& getBoxes() const { return m_boxes; }

   protected:
    virtual const KxBox3d& storedBbox(const T& id) const = 0;

    // The store pass: a vector of n boxes, none written past it, the one at index written once by
    // the thread that computes it: the empty box where live(index, at) is false, else
    // calculator's box of cell walk.id(at), at the positions of KxParallel::forEachIndex. Finals
    // lists the final calculator classes calculator may be (direct calls). When a box throws, the
    // exception of the lowest index is rethrown, as a serial loop would throw it, and no box is
    // kept.
    template <typename... Finals, typename Walk, typename Live>
    void store(const Calculator* calculator, std::size_t n, const Walk& walk, const Live& live) {
      // Emptied first: a larger block gets no copy of the old boxes, which the pass overwrites.
      m_boxes.clear();
      m_boxes.resize(n);
      KxBox3d* boxes = m_boxes.data();
      try {
        KxCellBbox::passWith<Finals...>(calculator, [&](const auto* exact) {
          KxParallel::forEachIndex(n, walk, [&](std::size_t index, const auto& at) {
            KxBox3d box = KxBox3d::empty();
            if (live(index, at)) exact->computeBbox(walk.id(at), box);
            boxes[index] = box;
          });
        });
      } catch (...) {
        m_boxes.clear();
        throw;
      }
    }

    Boxes m_boxes;
    static inline const KxBox3d s_outside = KxBox3d::empty();
  };

  explicit KxCellBbox(bool cacheBoxes) {
    if (!cacheBoxes) m_manager = std::make_unique<SimpleManager>();
  }
  virtual ~KxCellBbox() = default;
  KxCellBbox(const KxCellBbox&) = delete;
  KxCellBbox& operator=(const KxCellBbox&) = delete;

  // Brackets a build's box computations (stored boxes included): what the mesh answers for every
  // cell alike may be asked once for the whole pass.
  class BoxPass {
   public:
    explicit BoxPass(KxCellBbox& boxes) : m_boxes(&boxes) { boxes.beginBoxPass(); }
    ~BoxPass() { m_boxes->endBoxPass(); }
    BoxPass(const BoxPass&) = delete;
    BoxPass& operator=(const BoxPass&) = delete;

   private:
    KxCellBbox* m_boxes;
  };

  // Runs pass(exact) with exact the calculator as the first class of Finals it is (final classes,
  // so that pass calls their computeBbox directly), as a Calculator when it is none of them.
  template <typename... Finals, typename Pass>
  static void passWith(const Calculator* calculator, const Pass& pass) {
    static_assert((std::is_final<Finals>::value && ...), "a direct call needs the final overrider");
    if (!(passAs<Finals>(calculator, pass) || ...)) pass(calculator);
  }

  const Calculator* getCalculator() const { return m_calculator.get(); }
  Manager* getManager() const { return m_manager.get(); }
  // Hands the calculator to the manager (a storing manager computes every box now).
  void prepare() { m_manager->setCalculator(m_calculator.get()); }
  bool isPointInBbox(const KbVec3<double>& point, const T& id) const {
    return m_manager->isPointInBbox(point, id);
  }
  // Whether a box of the last BoxPass may reach past the nodes of its cell (a curved cell's), so
  // that the box of the mesh's nodes may not hold every cell; false by default.
  virtual bool boxesPastNodes() const { return false; }

 protected:
  // Default-constructible for the virtual-base chains of the subclasses; the most-derived class
  // always calls the flag constructor.
  KxCellBbox() = default;

  // The bounds of a BoxPass; nothing by default.
  virtual void beginBoxPass() {}
  virtual void endBoxPass() {}

  // Declared in this order so that the calculator is destroyed first.
  std::unique_ptr<Manager> m_manager;
  std::unique_ptr<Calculator> m_calculator;

 private:
  template <typename Final, typename Pass>
  static bool passAs(const Calculator* calculator, const Pass& pass) {
    const auto* exact = dynamic_cast<const Final*>(calculator);
    if (exact == nullptr) return false;
    pass(exact);
    return true;
  }
};

// Bounding boxes of the cells of one mesh: a calculator per mesh kind and a manager that computes
// a box on each request or stores every box once per build.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "gridlux/KbVec3.h"
#include "probe/KxBox3d.h"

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

  // Boxes computed once per build by setCalculator and looked up afterwards. Entries added by a
  // resize are the empty box, which holds no point.
  class StorageManager : public Manager {
   public:
    KxBox3d& copyBbox(KxBox3d& box, const T& id) const override {
      box = storedBbox(id);
      return box;
    }
    bool isPointInBbox(const KbVec3<double>& point, const T& id) const override {
      return storedBbox(id).contains(point);
    }
    const KxBox3d& getBbox(const T& id) override { return storedBbox(id); }
    // Every stored box, at the cell's linear index.
    const std::vector<KxBox3d>& getBoxes() const { return m_boxes; }

   protected:
    virtual const KxBox3d& storedBbox(const T& id) const = 0;
    std::vector<KxBox3d> m_boxes;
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

  const Calculator* getCalculator() const { return m_calculator.get(); }
  Manager* getManager() const { return m_manager.get(); }
  // Hands the calculator to the manager (a storing manager computes every box now).
  void prepare() { m_manager->setCalculator(m_calculator.get()); }
  bool isPointInBbox(const KbVec3<double>& point, const T& id) const {
    return m_manager->isPointInBbox(point, id);
  }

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
};

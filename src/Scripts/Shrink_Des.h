#pragma once
// Makes its object shrink to nothing over half a second of physics steps, then removes
// it from the scene. Acts by itself as soon as it is created.
#include "engine/component.h"

namespace tumble {

class Shrink_Des : public Component {
  public:
    void on_create() override;

  private:
    Sequence Action();
};

}  // namespace tumble

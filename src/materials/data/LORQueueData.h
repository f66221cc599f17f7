#pragma once

#include <QString>

namespace lumora {

// An item of a LORQueue: anything that names itself by a data identifier (a material name, a
// template-group name, a thumbnail item's own id).
class LORQueueData {
public:
    virtual ~LORQueueData() = default;
    virtual QString dataID() const = 0;
};

} // namespace lumora

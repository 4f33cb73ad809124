#pragma once

namespace Interfaces {

// The four phase lengths of a level, in seconds.
class IBreath {
public:
    virtual ~IBreath() = default;
    virtual float Breath() const = 0;
    virtual float HoldIn() const = 0;
    virtual float Exhale() const = 0;
    virtual float HoldOut() const = 0;
};

}

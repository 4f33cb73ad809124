/*
 * Ties the stored member names of a history entry to its fields and their stored types.
 */
#include "app/store/Diagram.h"

namespace Controller::Save {

const Nrbf::ClassMap<Diagram>& Diagram::Members()
{
    // Built once, on the first call; the returned reference stays valid because the map is static.
    static const auto members = Nrbf::ClassMap<Diagram>(std::string(CLASS_NAME), std::string(LIBRARY_NAME))
                                    .Int64("date", &Diagram::date)
                                    .Single("value", &Diagram::value)
                                    .String("name", &Diagram::name)
                                    .Inherit(Serialize::Members());
    return members;
}

}

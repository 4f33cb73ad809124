/*
 * Describes the stored form of the user profile in one table, which StoredRecord uses for encoding
 * and for decoding alike. The texts are the names in the file: renaming a C++ field is harmless,
 * but changing a text here means that older files no longer supply that member.
 */
#include "app/store/User.h"

namespace Controller::Save {

const Nrbf::ClassMap<User>& User::Members()
{
    // The calls give the stored order, with the inherited fileName last. A member lacking in a
    // file keeps its default from the class, such as trainingDay 1.
    static const auto members = Nrbf::ClassMap<User>(std::string(CLASS_NAME), std::string(LIBRARY_NAME))
                                    .Int64("lastSession", &User::lastSession)
                                    .Boolean("isLevelUpdate", &User::isLevelUpdate)
                                    .Int64("installDay", &User::installDay)
                                    .Single("amountTrainingTime", &User::amountTrainingTime)
                                    .Int32("trainingDay", &User::trainingDay)
                                    .Int32("experience", &User::experience)
                                    .Int32("trainingCount", &User::trainingCount)
                                    .Enumeration("countDown", std::string(COUNT_DOWN_CLASS_NAME), &User::countDown)
                                    .Boolean("isTrainingDaysUpdate", &User::isTrainingDaysUpdate)
                                    .Boolean("isTip", &User::isTip)
                                    .String("name", &User::name)
                                    .Inherit(Serialize::Members());
    return members;
}

}

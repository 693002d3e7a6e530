#include "protocol/AnswerSections.h"

namespace hero {

AnswerSections& GetAnswerSections() {
    static AnswerSections sections;
    return sections;
}

} // namespace hero

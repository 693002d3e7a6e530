/*
 * Fills the shared mailbox from the server's JSON array, turning each element into a MailMember.
 */
#include "state/MailList.h"

#include "platform/process/ProcessState.h"
#include "state/ListRebuild.h"

namespace hero {

std::unique_ptr<MailList> MailList::_instance;

MailList& MailList::Instance() {
    if (!_instance)
        _instance = std::make_unique<MailList>();
    return *_instance;
}

// Destroys the mails too, so pointers and references into Mails end here.
void MailList::ResetInstance() { _instance.reset(); }

// Each value is looked up by its own key, so the key strings must match the server's spelling
// exactly.
MailList::MailMember::MailMember(const JsonValue& json)
    : mailUID(json.GetLong("mailUID")),
      recvMemberUID(json.GetLong("recvMemberUID")),
      sendMemberUID(json.GetLong("sendMemberUID")),
      sendNickname(json.GetText("sendNickname")),
      message(json.GetText("message")),
      giftType(json.GetInt("giftType")),
      amount(json.GetInt("amount")),
      reserveInt(json.GetInt("reserveInt")),
      reserveLong(json.GetLong("reserveLong")),
      reserveString(json.GetText("reserveString")),
      expiredate(json.GetInt("expiredate")) {}

std::optional<std::string> MailList::InitList(const JsonValue& array) {
    // Mails is handed over to be filled in place, and Build's error text goes back to the caller
    // unchanged.
    return ListRebuild::Build(array, ANSWER_KEY, Mails);
}

namespace {
const ResetHook resetHook{ResetPhase::State, &MailList::ResetInstance};
} // namespace

} // namespace hero

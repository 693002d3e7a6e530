/*
 * Fills a speech bubble for one speaker and types its text out over time. Both SetNode overloads
 * pick the speaker's picture and side, show one of the two message boxes, point
 * LabelCurrentMessage at that box's label and end in SetMessage, which restarts the typing. Update
 * then passes unscaled frame time to TypeStep, which raises CurrentMessageIdx towards totalChars_
 * while ShowTyped redraws that much of the text. SetNode relies on the widgets that Create wires
 * up.
 */
#include "kit/ObjDialogNode.h"

#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"
#include "presentation/ObjectCharacter.h"
#include "kit/LayoutBuilder.h"
#include "protocol/NetworkManager.h"
#include "state/QuestData.h"
#include "platform/text/Utf8.h"

namespace hero {

// The speaker and the client's box share the row without overlapping: the speaker's area is
// centred at x = -180 and 180 wide, so it ends at -90, where the 420 wide box centred at 120
// begins. The player's side mirrors this around x = 90. Changing one width or position means
// changing its counterparts.
ObjDialogNode* ObjDialogNode::Create(Node* parent, const std::string& name) {
    Node* rect = LayoutBuilder(parent).Panel(name, {0.f, 0.f}, {680.f, 240.f}).node();
    auto* d = rect->AddComponent<ObjDialogNode>();
    d->mRect = rect;
    const Color ink = Color::FromBytes(50, 40, 35);
    Node* talker = LayoutBuilder(rect).Panel("ObjTalker", PosTalkerClient, {180.f, 220.f}).node();
    d->ObjTalker = talker;
    d->ImgClient = LayoutBuilder(talker).Picture("ImgClient", "", {0.f, 20.f}, {150.f, 150.f}).image;
    d->ObjCharacter = ObjectCharacter::CreateFigure(talker, "ObjCharacter", {0.f, -70.f}, 0.75f);
    // The name stays clear of the bubble beside the picture; a long one is drawn smaller.
    d->LabelName = LayoutBuilder(talker).Text("LabelName", "", {0.f, -95.f}, {170.f, 36.f}, 24, Color::White());
    d->LabelName->fontStyle = FontStyle::Bold;
    d->LabelName->shrinkToFit = true;
    d->LabelName->richText = false; // names come from the server or the player

    Image* player = LayoutBuilder(rect).Picture("ObjMessagePlayer", "UI/Common/popup_bg", {-120.f, 10.f}, {420.f, 200.f},
                                       Color::FromBytes(220, 240, 255)).image;
    d->ObjMessagePlayer = player->node;
    d->LabelMessagePlayer = LayoutBuilder(player->node).Text("LabelMessagePlayer", "", {0.f, 0.f}, {384.f, 170.f}, 26, ink,
                                            TextAnchor::MiddleLeft);
    Image* client = LayoutBuilder(rect).Picture("ObjMessageClient", "UI/Common/popup_bg", {120.f, 10.f}, {420.f, 200.f}).image;
    d->ObjMessageClient = client->node;
    d->LabelMessageClient = LayoutBuilder(client->node).Text("LabelMessageClient", "", {0.f, 0.f}, {384.f, 170.f}, 26, ink,
                                            TextAnchor::MiddleLeft);
    // Typing can cut the text at any character, so the lines are drawn literally and no half-typed
    // tag is ever read as markup.
    d->LabelMessagePlayer->richText = false;
    d->LabelMessageClient->richText = false;
    d->LabelMessagePlayer->shrinkToFit = true;
    d->LabelMessageClient->shrinkToFit = true;
    // Gives SetMessage a label to write to even before the first SetNode.
    d->LabelCurrentMessage = d->LabelMessageClient;
    return d;
}

// Any state other than completed reads the start script. The index must not be negative, as the
// cast to size_t would turn -1 into a huge one.
void ObjDialogNode::SetNode(const JsonValue& script, int state, int idx) {
    const char* key = state == QuestData::QUEST_STATE_COMPLETED ? "endScript" : "startScript";
    JsonValue line = script[key][static_cast<size_t>(idx)];
    const std::string text = line.GetText("script");
    JsonValue info = script["clientInfo"];
    // Talker 0 is the player; any other value is the client.
    if (line.GetInt("talker") != 0) {
        LabelName->SetText(info.GetText("clientName"));
        const int clientType = info.GetInt("clientType");
        // The bubble is refilled for different speakers, so each branch sets both the picture and
        // the figure; setting just one would leave the previous speaker's visible.
        if (clientType != QuestData::QUEST_CLIENT_TYPE_RANDOM) {
            ObjCharacter->node->SetActive(false);
            ImgClient->node->SetActive(true);
            ImgClient->sprite = QuestData::GetClinetimg(clientType);
        } else {
            ImgClient->node->SetActive(false);
            ObjCharacter->node->SetActive(true);
            ObjCharacter->SetCharacter(info.GetInt("skinID"), info.GetInt("shirtsID"), info.GetInt("pantsID"),
                                       info.GetInt("faceID"), info.GetInt("hairID"), info.GetInt("headID"),
                                       info.GetInt("decoID"));
        }
        ObjTalker->anchoredPosition = PosTalkerClient;
        ObjMessageClient->SetActive(true);
        ObjMessagePlayer->SetActive(false);
        LabelCurrentMessage = LabelMessageClient;
    } else {
        const UserDatas& u = NetworkManager::Instance().UserData;
        LabelName->SetText(u.nickname);
        ImgClient->node->SetActive(false);
        ObjCharacter->node->SetActive(true);
        ObjCharacter->SetCharacter(u.skinID, u.shirtsID, u.pantsID, u.faceID, u.hairID, u.headID, u.decoID);
        ObjTalker->anchoredPosition = PosTalkerPlayer;
        ObjMessagePlayer->SetActive(true);
        ObjMessageClient->SetActive(false);
        LabelCurrentMessage = LabelMessagePlayer;
    }
    // Must come after the branches, because it clears whichever label LabelCurrentMessage points
    // at.
    SetMessage(text);
}

void ObjDialogNode::SetNode(const std::string& _name, int _npc_id) {
    LabelName->SetText(_name);
    ObjCharacter->node->SetActive(false);
    ImgClient->node->SetActive(true);
    ImgClient->sprite = QuestData::GetClinetimg(_npc_id);
    ObjTalker->anchoredPosition = PosTalkerClient;
    ObjMessageClient->SetActive(true);
    ObjMessagePlayer->SetActive(false);
    LabelCurrentMessage = LabelMessageClient;
    SetMessage("");
}

void ObjDialogNode::SetMessage(const std::string& _message) {
    CurrentMessage = _message;
    // The length is in characters, not bytes, to match CurrentMessageIdx: three Hangul syllables
    // take nine bytes in UTF-8 but three typing steps.
    totalChars_ = static_cast<int>(utf8::Count(CurrentMessage));
    CurrentMessageIdx = 0;
    _tiemr = 0.f;
    if (LabelCurrentMessage)
        LabelCurrentMessage->SetText("");
}

void ObjDialogNode::SetEndMessage() {
    CurrentMessageIdx = totalChars_;
    ShowTyped();
}

// An empty message has a total of 0 and so counts as finished at once.
bool ObjDialogNode::isEndMessage() const { return CurrentMessageIdx >= totalChars_; }

void ObjDialogNode::TypeStep(float realDt) {
    if (CurrentMessageIdx >= totalChars_)
        return;
    _tiemr += realDt;
    // A step adds at most one character and drops the time left over. With frames of 0.02 s the
    // timer reads 0.02, 0.04, 0.06, so a character appears every third frame; a single 0.5 s frame
    // still adds just one.
    if (_tiemr >= TYPE_INTERVAL) {
        ++CurrentMessageIdx;
        _tiemr = 0.f;
    }
    ShowTyped();
}

void ObjDialogNode::ShowTyped() {
    if (LabelCurrentMessage)
        LabelCurrentMessage->SetText(std::string(utf8::CutChars(CurrentMessage, CurrentMessageIdx)));
}

// Real time: slow motion does not slow the typing.
void ObjDialogNode::Update(float) { TypeStep(Time::unscaledDeltaTime); }

} // namespace hero

/*
 * Runs a battle room from its first seat to the payout. Place puts a logged-in client into a
 * waiting room or opens one, and a timer that re-arms itself calls Tick, which moves the room from
 * Waiting through Ready and Game to Over. Bots take the seats left empty before the battle; their
 * hits and those of the players all go through Damage, which lowers the monster's health and
 * raises the seat's total. GameOver ranks the seats by that total, credits the humans and closes
 * the room. Leave closes it early when no human is left.
 */
#include "server/battle/BattleServerImpl.h"

#include "platform/log/Log.h"

namespace heroserver {

using namespace battle;

// ---- rooms ----

std::int64_t BattleServer::Impl::MaxDamage(const BattleMember& m) const {
    // A bound given by the account store is used as it is and replaces the derived one.
    if (m.maxAttackDamage > 0)
        return m.maxAttackDamage;
    // Fire power, buffs and the critical and super power additions stay below this bound.
    std::int64_t sum = std::max<std::int64_t>(m.attackPoint, 0) + std::max<std::int64_t>(m.criticalAttackPoint, 0) +
                       std::max<std::int64_t>(m.superPowerPoint, 0);
    // Attack 100, critical 50 and super power 20 give 170 * 3 = 510. Negative statistics count as
    // 0, and the result is at least 1, so a capped attack still deals damage.
    return std::max<std::int64_t>(1, sum * 3);
}

void BattleServer::Impl::Broadcast(Room& r, const std::shared_ptr<const Bytes>& data, std::int64_t except) {
    for (auto& s : r.seats)
        if (s.taken && !s.bot && s.client && s.member.memberUID != except)
            Send(s.client, data);
}

void BattleServer::Impl::Place(const std::shared_ptr<Client>& c) {
    auto now = Clock::now();
    std::shared_ptr<Room> room;
    // The first waiting room with a free seat is taken, so older rooms fill up first. A room that
    // already got its bots is passed over, even if a human has since left a seat free.
    for (auto& r : rooms)
        if (r->phase == Room::Phase::Waiting && !r->filled && r->FreeSeat() >= 0) {
            room = r;
            break;
        }
    if (!room) {
        room = std::make_shared<Room>(io, nextRoomId++);
        room->openedAt = now;
        room->fillAt = now + std::chrono::milliseconds(opt.fillWaitMs);
        // The room must not get ready before the bots may come in: readyMs 5000 with fillWaitMs
        // 8000 gives 8000.
        int readyMs = std::max(opt.readyMs, opt.fillWaitMs);
        room->readyAt = now + std::chrono::milliseconds(readyMs);
        // The same moment as readyAt, in the time form that is sent to the clients.
        room->readyEndMs = NowMs() + readyMs;
        room->monsterUID = opt.monsters.empty() ? 1001 : opt.monsters[static_cast<size_t>(Rand(0, static_cast<int>(opt.monsters.size()) - 1))];
        room->bgID = Rand(1, 5);
        // This list is what keeps the room alive between ticks, as the timer handler holds only a
        // weak pointer.
        rooms.push_back(room);
        ScheduleTick(room);
    }
    // Cannot be negative here: a room found above was checked for a free seat, and a new one is
    // empty.
    int index = room->FreeSeat();
    Seat& seat = room->seats[static_cast<size_t>(index)];
    seat = Seat{};
    seat.taken = true;
    seat.client = c;
    seat.member = c->member;
    // Seat and client now point at each other. Leave and GameOver break this loop; otherwise
    // neither would be freed.
    c->room = room;
    c->track = index + 1;

    Packet in(PACKET_S2C_PROTOCOL_ROOM_IN);
    in.Long(static_cast<std::int64_t>(room->id)).Long(room->readyEndMs).Int(c->track).Long(room->monsterUID).Int(room->bgID);
    int others = 0;
    // The number of records goes in front of them in the packet, so they are collected first and
    // appended at the end.
    Bytes records;
    for (int i = 0; i < ROOM_SIZE; ++i) {
        const Seat& s = room->seats[static_cast<size_t>(i)];
        if (!s.taken || i == index)
            continue;
        Bytes rec = PlayerRecord(s.member, i + 1);
        records.insert(records.end(), rec.begin(), rec.end());
        ++others;
    }
    in.Int(others).Raw(records);
    Send(c, in.Done());
    // The newcomer already has a seat and would be reached too, so it is left out by its id.
    Broadcast(*room, Packet(PACKET_S2C_PROTOCOL_USER_IN).Raw(PlayerRecord(c->member, c->track)).Done(), c->memberUID);
    log.Write(hero::LogLevel::Info, "member seated", "battle server: member " + std::to_string(c->memberUID) + " seated on track " +
                    std::to_string(c->track) + " of room " + std::to_string(room->id));
}

// Moving the room out of the client makes a second call do nothing. After GameOver the pointer is
// already null, so a player who disconnects then changes nothing here.
void BattleServer::Impl::Leave(const std::shared_ptr<Client>& c) {
    std::shared_ptr<Room> room = std::move(c->room);
    if (!room || c->track < 1)
        return;
    Seat& seat = room->seats[static_cast<size_t>(c->track - 1)];
    if (seat.client == c) {
        std::int64_t uid = seat.member.memberUID;
        // The id is saved first because this wipes the seat. The seat's total goes with it: the
        // monster keeps the damage, but a player who leaves is neither ranked nor credited.
        seat = Seat{};
        if (room->phase != Room::Phase::Over)
            Broadcast(*room, Packet(PACKET_S2C_PROTOCOL_USER_OUT).Long(uid).Done());
    }
    c->track = 0;
    // Bots alone do not keep a room going.
    if (room->Humans() == 0 && room->phase != Room::Phase::Over)
        CloseRoom(room);
}

// Cancelling cannot stop a timer handler that is already queued, so the closed flag makes that one
// return. Pass a pointer of your own and not the element inside rooms, since the erase shifts or
// destroys it.
void BattleServer::Impl::CloseRoom(const std::shared_ptr<Room>& r) {
    r->closed = true;
    r->tick.cancel();
    std::erase(rooms, r);
}

void BattleServer::Impl::ScheduleTick(const std::shared_ptr<Room>& r) {
    r->tick.expires_after(std::chrono::milliseconds(TICK_MS));
    // The timer belongs to the room, so a strong pointer in its handler would let the room keep
    // itself alive.
    std::weak_ptr<Room> weak = r;
    r->tick.async_wait([this, weak](const asio::error_code& ec) {
        auto room = weak.lock();
        if (ec || !room || room->closed)
            return;
        // A failure ends this room alone; the other rooms go on ticking.
        try {
            Tick(room);
        } catch (const std::exception& e) {
            hero::Log::Error(std::string("battle server: room failed: ") + e.what());
            CloseRoom(room);
        }
    });
}

std::string BattleServer::Impl::PickBotName(const Room& r) {
    // No two heroes in a room share a name: a bot takes one nobody seated has.
    std::vector<std::string> free;
    for (const char* name : BOT_NAMES) {
        bool used = false;
        for (const auto& s : r.seats)
            used = used || (s.taken && s.member.nickname == name);
        if (!used)
            free.emplace_back(name);
    }
    // With all the names in use, a repeated one is better than none.
    if (free.empty())
        return BOT_NAMES[static_cast<size_t>(Rand(0, static_cast<int>(std::size(BOT_NAMES)) - 1))];
    return free[static_cast<size_t>(Rand(0, static_cast<int>(free.size()) - 1))];
}

void BattleServer::Impl::DressBot(const Room& r, BattleMember& m) {
    // The order must match the wardrobe's: list 0 holds skins, list 6 decorations. Where a list is
    // missing or empty, the bot keeps the piece copied from the model player.
    int* slots[] = {&m.skinID, &m.shirtsID, &m.pantsID, &m.hairID, &m.faceID, &m.headID, &m.decoID};
    auto outfit = [](const BattleMember& x) {
        return std::vector<int>{x.skinID, x.shirtsID, x.pantsID, x.hairID, x.faceID, x.headID, x.decoID};
    };
    // A few draws keep the outfit unlike every other seat's, even with a small wardrobe.
    for (int attempt = 0; attempt < 8; ++attempt) {
        for (size_t k = 0; k < std::size(slots) && k < opt.botWardrobe.size(); ++k) {
            const auto& pieces = opt.botWardrobe[k];
            if (!pieces.empty())
                *slots[k] = pieces[static_cast<size_t>(Rand(0, static_cast<int>(pieces.size()) - 1))];
        }
        bool alike = false;
        // The bot's own seat is already marked taken, so it is skipped by id. If all eight draws
        // match someone, the last outfit stays.
        for (const auto& s : r.seats)
            alike = alike || (s.taken && s.member.memberUID != m.memberUID && outfit(s.member) == outfit(m));
        if (!alike)
            return;
    }
}

void BattleServer::Impl::FillWithBots(Room& r) {
    r.filled = true;
    BattleMember model;
    int humans = 0;
    std::int64_t attack = 0;
    for (const auto& s : r.seats)
        if (s.taken && !s.bot) {
            // The first human seated is the model for the bots, which copy its level and the
            // statistics not set below.
            if (humans == 0)
                model = s.member;
            attack += s.member.attackPoint;
            ++humans;
        }
    // Bots hit with the average attack of the humans, at least 10: players with 300 and 100 give
    // 200.
    attack = std::max<std::int64_t>(10, humans ? attack / humans : 10);
    for (int i = 0; i < ROOM_SIZE; ++i) {
        Seat& s = r.seats[static_cast<size_t>(i)];
        if (s.taken)
            continue;
        s = Seat{};
        s.taken = true;
        s.bot = true;
        s.member = model;
        // The id must be replaced before DressBot runs. With the model's id still in place, the
        // comparison there would skip the model's own seat and could leave the two dressed alike.
        s.member.memberUID = nextBotUid++;
        s.member.nickname = PickBotName(r);
        DressBot(r, s.member);
        s.member.fireType = Rand(1, 4);
        s.member.attackPoint = attack;
        s.member.evasionPoint = 10;
        Broadcast(r, Packet(PACKET_S2C_PROTOCOL_USER_IN).Raw(PlayerRecord(s.member, i + 1)).Done());
    }
}

void BattleServer::Impl::StartBattle(Room& r) {
    auto now = Clock::now();
    r.phase = Room::Phase::Game;
    // A configured health is used as it is; otherwise it is estimated from the seats.
    if (opt.monsterHp > 0) {
        r.maxHp = opt.monsterHp;
    } else {
        // About what the seats deal in the battle's time at a steady pace, so a room that keeps
        // tapping wins.
        double seconds = opt.battleMs / 1000.0;
        // One player and two bots, each with attack 100 and botAttackMs 1000, make 250 + 100 + 100
        // = 450 a second. Over 60 seconds that is 27000, and 80 percent of it gives 21600 health.
        // The result is not less than 1000.
        double perSecond = 0;
        for (const auto& s : r.seats)
            if (s.taken)
                perSecond += s.bot ? s.member.attackPoint * 1000.0 / std::max(1, opt.botAttackMs)
                                   : std::max<std::int64_t>(1, s.member.attackPoint) * 2.5;
        r.maxHp = std::max<std::int64_t>(1000, static_cast<std::int64_t>(perSecond * seconds * 0.8));
    }
    r.hp = r.maxHp;
    r.endAt = now + std::chrono::milliseconds(opt.battleMs);
    r.nextMonsterAttack = now + std::chrono::milliseconds(Rand(opt.monsterAttackMinMs, opt.monsterAttackMaxMs));
    // The first hits are spread between half and one and a half times botAttackMs, so the bots do
    // not all strike in the same tick.
    for (auto& s : r.seats)
        if (s.bot)
            s.nextBotAttack = now + std::chrono::milliseconds(Rand(opt.botAttackMs / 2, opt.botAttackMs * 3 / 2));
    Broadcast(r, Packet(PACKET_S2C_PROTOCOL_START).Long(NowMs() + opt.battleMs).Long(r.maxHp).Done());
}

// The seat is credited with the full hit even when less health was left: 200 points against 50
// health add 200 to the total and leave 0. The flag lets Tick send the health once per tick,
// however many hits came in.
void BattleServer::Impl::Damage(Room& r, Seat& s, std::int64_t point) {
    s.totalPoint += point;
    r.hp = std::max<std::int64_t>(0, r.hp - point);
    r.hpDirty = true;
}

void BattleServer::Impl::RunBots(Room& r, Clock::time_point now) {
    for (auto& s : r.seats) {
        if (!s.bot || now < s.nextBotAttack)
            continue;
        s.nextBotAttack = now + std::chrono::milliseconds(Rand(opt.botAttackMs / 2, opt.botAttackMs * 3 / 2));
        // Varies the hit by up to a fifth either way: attack 200 gives about 160 to 240.
        auto point = static_cast<std::int64_t>(s.member.attackPoint * (0.8 + 0.4 * Rand01()));
        point = std::max<std::int64_t>(1, point);
        Broadcast(r, Packet(PACKET_S2C_PROTOCOL_USER_ATTACK).Long(s.member.memberUID).Long(NowMs()).Long(point).Done());
        Damage(r, s, point);
    }
}

void BattleServer::Impl::RunMonster(Room& r, Clock::time_point now) {
    // Hits that are due to end are handled before the early return below, so they end on time even
    // when no new attack is due.
    for (auto it = r.attackEnds.begin(); it != r.attackEnds.end();) {
        if (now >= it->first) {
            Broadcast(r, Packet(PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END).Long(it->second).Done());
            it = r.attackEnds.erase(it);
        } else {
            ++it;
        }
    }
    if (now < r.nextMonsterAttack)
        return;
    // The next attack is set before a target is chosen, so a miss or a hero still being hit uses
    // up this turn.
    r.nextMonsterAttack = now + std::chrono::milliseconds(Rand(opt.monsterAttackMinMs, opt.monsterAttackMaxMs));
    std::vector<Seat*> targets;
    for (auto& s : r.seats)
        if (s.taken)
            targets.push_back(&s);
    if (targets.empty())
        return;
    Seat& target = *targets[static_cast<size_t>(Rand(0, static_cast<int>(targets.size()) - 1))];
    std::int64_t uid = target.member.memberUID;
    for (const auto& e : r.attackEnds)
        if (e.second == uid)
            return; // that hero is still being hit
    // Evasion is a chance in percent: 10 makes about one attack in ten miss. Values beyond
    // MAX_EVASION are cut to it.
    double evasion = std::clamp<double>(target.member.evasionPoint, 0, MAX_EVASION);
    if (Rand01() * 100.0 < evasion) {
        Broadcast(r, Packet(PACKET_S2C_PROTOCOL_MONSTER_ATTACK_MISS).Long(uid).Done());
        return;
    }
    Broadcast(r, Packet(PACKET_S2C_PROTOCOL_MONSTER_ATTACK).Long(uid).Done());
    int endMs = std::max(opt.monsterAttackEndMs, MIN_MONSTER_ATTACK_END_MS);
    r.attackEnds.emplace_back(now + std::chrono::milliseconds(endMs), uid);
}

// One step of the room's clock. While the battle is not over it schedules the next step at the
// end; returning early stops the ticking for good.
void BattleServer::Impl::Tick(const std::shared_ptr<Room>& r) {
    auto now = Clock::now();
    switch (r->phase) {
    case Room::Phase::Waiting:
        if (!r->filled && now >= r->fillAt)
            FillWithBots(*r);
        if (now >= r->readyAt) {
            if (!r->filled)
                FillWithBots(*r);
            // Leaving the Waiting phase also keeps Place from seating anyone else here.
            r->phase = Room::Phase::Ready;
            r->startAt = now + std::chrono::milliseconds(opt.startDelayMs);
            Broadcast(*r, Packet(PACKET_S2C_PROTOCOL_READY).Long(r->readyEndMs).Done());
        }
        break;
    case Room::Phase::Ready:
        if (now >= r->startAt)
            StartBattle(*r);
        break;
    case Room::Phase::Game:
        RunBots(*r, now);
        RunMonster(*r, now);
        // Sent after the bots' hits and before the end is checked, so the clients see the final
        // health before the result.
        if (r->hpDirty) {
            r->hpDirty = false;
            Broadcast(*r, Packet(PACKET_S2C_PROTOCOL_MONSTER_HP).Long(r->hp).Done());
        }
        // The battle ends when the monster falls or time runs out. If both happen in the same
        // tick, GameOver looks at the health and counts it as a win.
        if (r->hp <= 0 || now >= r->endAt) {
            GameOver(r);
            return;
        }
        break;
    case Room::Phase::Over:
        return;
    }
    ScheduleTick(r);
}

void BattleServer::Impl::GameOver(const std::shared_ptr<Room>& r) {
    r->phase = Room::Phase::Over;
    bool killed = r->hp <= 0;
    // Heroes still being hit get their end packet now, because no later tick will send it.
    for (const auto& e : r->attackEnds)
        Broadcast(*r, Packet(PACKET_S2C_PROTOCOL_MONSTER_ATTACK_END).Long(e.second).Done());
    r->attackEnds.clear();

    std::vector<Seat*> order;
    for (auto& s : r->seats)
        if (s.taken)
            order.push_back(&s);
    // Most damage first; equal damage keeps the seat order.
    std::stable_sort(order.begin(), order.end(), [](const Seat* a, const Seat* b) { return a->totalPoint > b->totalPoint; });

    struct Line {
        Seat* seat;
        int rank;
        std::int64_t gold;
        int boxType;
        // 0 means the box found a slot, 1 means it did not or there was none.
        int isSuccessTakeBox;
        int rankPoint;
    };
    std::vector<Line> lines;
    std::map<std::int64_t, int> questItems;
    int players = static_cast<int>(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        Seat& s = *order[i];
        // The payout tables have five rows, so a rank below the fifth would be paid like the
        // fifth.
        size_t k = std::min<size_t>(i, 4);
        const BattlePayouts& pay = opt.payouts;
        Line line{&s, static_cast<int>(i + 1), killed ? pay.goldWin[k] : pay.goldLose[k],
                  killed ? pay.boxWin[k] : pay.boxLose[k], 1, killed ? pay.rankPointWin[k] : pay.rankPointLose[k]};
        // Bots have no account: they appear in the result with their row's rewards, but nothing is
        // stored for them.
        if (s.bot) {
            line.isSuccessTakeBox = line.boxType > 0 ? 0 : 1;
        } else {
            BattleCredit credit;
            credit.memberUID = s.member.memberUID;
            credit.monsterUID = r->monsterUID;
            credit.monsterKilled = killed;
            credit.playerCount = players;
            credit.rank = line.rank;
            credit.totalPoint = s.totalPoint;
            credit.rewardGold = line.gold;
            credit.boxType = line.boxType;
            credit.rankPoint = line.rankPoint;
            // Each human is credited before any result is sent, so the packet shows what the
            // account store reported and not what was merely planned.
            BattleCreditOutcome out = opt.accounts ? opt.accounts->CreditResult(credit) : BattleCreditOutcome{};
            if (!out.credited) {
                // Nothing reached the account, so nothing is announced as won.
                hero::Log::Error("battle server: result of member " + std::to_string(credit.memberUID) +
                                 " not credited: " + out.error);
                line.gold = 0;
                line.rankPoint = 0;
                line.isSuccessTakeBox = 1;
            } else {
                line.isSuccessTakeBox = (line.boxType > 0 && out.boxTaken) ? 0 : 1;
                questItems[credit.memberUID] = out.questItemID;
            }
        }
        lines.push_back(line);
    }

    Bytes records;
    // All players get the same records, in rank order; only the quest item in front of them
    // differs.
    for (const auto& l : lines) {
        hero::ByteWriter w;
        w.Long(l.seat->member.memberUID).Int(l.rank).Long(l.seat->totalPoint).Int(l.boxType).Int(l.isSuccessTakeBox);
        w.Long(l.gold).Int(l.rankPoint);
        const Bytes& b = w.Data();
        records.insert(records.end(), b.begin(), b.end());
    }
    for (auto& s : r->seats) {
        if (!s.taken || s.bot || !s.client)
            continue;
        // Stays 0 for a member whose result was not credited.
        int quest = questItems.count(s.member.memberUID) ? questItems[s.member.memberUID] : 0;
        Send(s.client, Packet(PACKET_S2C_PROTOCOL_GAMEOVER).Int(quest).Int(static_cast<std::int32_t>(lines.size())).Raw(records).Done());
    }
    ++stats.battlesFinished;
    hero::Log::Info("battle server: room " + std::to_string(r->id) + (killed ? " won" : " lost") + " with " +
                    std::to_string(players) + " seats");
    // Players stay connected until they leave; the room is done.
    for (auto& s : r->seats)
        if (s.client)
            s.client->room.reset();
    // The clients have let go of the room by now, so a later disconnect finds nothing to leave.
    // The caller's pointer keeps it valid until Tick returns.
    CloseRoom(r);
}

} // namespace heroserver

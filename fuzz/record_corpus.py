#!/usr/bin/env python3
"""Records the fuzz programs' seed inputs from real peers: requests shaped like the client's and
hero-server's answers to them (plain and encrypted), a battle stream off the battle server, the
table cache files and local save a headless client run writes, the settings file and the demo
script. Run from the source tree after a build: fuzz/record_corpus.py [BUILD_DIR]."""
import json, os, shutil, socket, struct, subprocess, sys, tempfile, time, urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
DEVICE = "corpus-device-1"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def out(kind, name, data):
    d = os.path.join(CORPUS, kind)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def post(url, body):
    req = urllib.request.Request(url, data=body, method="POST")
    try:
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.read()
    except urllib.error.HTTPError as e:
        return e.read()


def tool(verb, data):
    return subprocess.run([os.path.join(BUILD, "hero"), "tool", verb], input=data, capture_output=True,
                          check=True).stdout.strip()


# Own keys of each request kind, as the client sends them (memberUID is added).
REQUESTS = [
    ("protocolMemberDataR", {}), ("protocolDBR", None),
    ("protocolMemberDataNicknameU", {"nickname": "용사"}),
    ("protocolMemberDataNicknameGenderU", {"nickname": "Kim", "gender": 0, "shirtsID": -1, "pantsID": -1}),
    ("protocolMemberDataTutorialClearU", {}), ("protocolMemberAttendanceR", {}), ("protocolAttendanceRewardU", {}),
    ("protocolTrainingFinish", {}), ("protocolTrainingHealthReset", {}), ("protocolMemberRankListR", {}),
    ("protocolMemberCouponU", {"couponText": "FREE-100"}), ("protocolMemberQuestStartU", {}),
    ("protocolMemberQuestRewardU", {}), ("protocolMemberBossStartU", {"bossLevel": 1}),
    ("protocolMemberBossClearU", {"bossLevel": 1}), ("protocolMemberBossClearUMulti", {"bossLevel": 1}),
    ("protocolMemberMailListR", {}), ("protocolMemberMailU", {"mailUID": 1}), ("protocolMemberMailAllU", {}),
    ("protocolMemberDataEquipBuyU", {"equipID": 1201, "priceType": 1, "addLevel": 1, "isDiscountAD": "true"}),
    ("protocolMemberDataEquipU", {"equipID": 7, "equipType": 3}), ("protocolMemberDataUnEquipU", {"equipType": 6}),
    ("protocolMemberDataUpgradeEquipUTicket", {"equipID": 7, "itemID": 101, "amount": 1}),
    ("protocolMemberDataUpgradeEquipUActionPoint", {"equipID": 7, "amountLevel": 1}),
    ("protocolMemberDataEquipD", {"equipID": 138}), ("protocolShopRefresh", {}),
    ("protocolShopBuyUTemp", {"cashCount": 100}),
    ("protocolMemberBillingC", {"itemKey": "cash_100", "platformCode": 1, "price": "1200", "currency": "KRW"}),
    ("protocolMemberBillingU", {"orderNo": 1, "platformCode": 1, "signedData": "{\"o\":1}", "signature": "c2ln"}),
    ("protocolADFree", {"freeType": 1}), ("protocolMemberUpgradeU", {"upgradeID": 1}),
    ("protocolMemberSlotOpenStartU", {"slotNo": 1}), ("protocolMemberSlotOpenU", {"slotNo": 3}),
    ("protocolMemberSlotOpenCashU", {"slotNo": 2}), ("protocolMemberSlotOpenADU", {"slotNo": 4}),
    ("protocolMemberBuffSlotOpenU", {"buffSlotNo": 2}), ("protocolMemberBuffSlotSpinU", {"buffSlotNo": 1, "priceType": 3}),
    ("protocolMemberFireSlotSpinU", {"priceType": 1}),
]


def common(protocol):
    return {"deviceID": DEVICE, "apiVersion": "0.0.1", "localCode": "ko",
            "dataVersion": [{"dataNo": n, "dataVersion": -1} for n in range(1, 11)], "requestProtocol": protocol}


def record_battle(port, uid, seconds):
    """Logs in as `uid`, answers heartbeats, attacks now and then, and keeps every byte received."""
    s = socket.create_connection(("127.0.0.1", port), timeout=1)
    got = bytearray()
    s.sendall(struct.pack("<hhq", 1001, 12, uid))
    end = time.time() + seconds
    last_beat = 0
    while time.time() < end:
        if time.time() - last_beat > 1:
            s.sendall(struct.pack("<hhq", 1, 12, uid))
            last_beat = time.time()
        try:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
        except socket.timeout:
            pass
    s.close()
    return bytes(got)


def main():
    for kind in ("server", "answer", "battle_stream", "tables", "local_save", "settings", "script"):
        shutil.rmtree(os.path.join(CORPUS, kind), ignore_errors=True)
    data = tempfile.mkdtemp(prefix="hero-corpus-")
    port, bport = free_port(), free_port()
    server = subprocess.Popen([os.path.join(BUILD, "hero-server"), "--port", str(port), "--battle-port", str(bport),
                               "--data", os.path.join(data, "server"), "--seed", "7", "--dev",
                               "--dev-account", DEVICE + ":코퍼스"], stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)
        test = "http://127.0.0.1:%d/protocolTest.api" % port
        crypt = "http://127.0.0.1:%d/protocol.api" % port
        login = dict(common("protocolLogin"), accountType=0, accountID=DEVICE, platformCode=1, deviceCtn=-1,
                     deviceModel="desktop", appVersion="1.0.1")
        body = json.dumps(login, ensure_ascii=False).encode()
        answer = post(test, body)
        out("server", "protocolLogin.json", body)
        out("answer", "protocolLogin.json", b"\x01" + answer)
        uid = json.loads(answer)["memberData"]["memberUID"]
        for protocol, own in REQUESTS:
            req = common(protocol)
            if own is not None:
                req["memberUID"] = uid
                req.update(own)
            body = json.dumps(req, ensure_ascii=False).encode()
            out("server", protocol + ".json", body)
            out("answer", protocol + ".json", b"\x01" + post(test, body))
        # A few answers as the production endpoint sends them: Base64 of the cipher text.
        for protocol in ("protocolMemberDataR", "protocolMemberMailListR", "protocolShopRefresh"):
            req = dict(common(protocol), memberUID=uid)
            sealed = tool("encrypt", json.dumps(req).encode())
            out("answer", protocol + ".sealed", b"\x00" + post(crypt, sealed))
        out("battle_stream", "room.bin", b"\x07" + record_battle(bport, uid, 45))
        # A headless client run on the same account writes the table caches and, in the hub, the
        # local save.
        client_dir = os.path.join(data, "client")
        subprocess.run([os.path.join(BUILD, "hero"), "--headless", "--data-dir", client_dir,
                        "--game-url", "http://127.0.0.1:%d" % port, "--battle-addr", "127.0.0.1:%d" % bport,
                        "--device-id", DEVICE, "--script", os.path.join(ROOT, "scripts", "demo.json")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    finally:
        server.terminate()
        server.wait()

    tables = ["AttendanceRewardDB", "BoxDB", "ConfigDB", "EquipDB", "ItemDB", "MonsterDB", "QuestDB",
              "RankRewardDB", "ShopDB", "UpgradeDB", "TickerDB"]
    for name in sorted(os.listdir(client_dir)):
        path = os.path.join(client_dir, name)
        if not name.endswith(".dat"):
            continue
        raw = open(path, "rb").read()
        base = name[:-4]
        if base in tables:
            out("tables", name, bytes([tables.index(base)]) + raw)
        elif base.startswith("LocalData"):
            out("local_save", name, raw)
    out("settings", "hero.conf", b"# a settings file\ndata-dir = /tmp/hero\ngame-url=http://127.0.0.1:8080\n"
        b"log-level=debug\nbattle-addr=127.0.0.1:8749\ndevice-id = abc\n")
    os.makedirs(os.path.join(CORPUS, "script"), exist_ok=True)
    shutil.copy(os.path.join(ROOT, "scripts", "demo.json"), os.path.join(CORPUS, "script", "demo.json"))
    shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()

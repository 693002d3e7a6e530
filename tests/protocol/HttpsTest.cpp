/*
 * Runs game requests over TLS against an HTTPS server inside the test process, with a certificate
 * generated for each test. The certificate is also written out as a PEM file, and a client trusts
 * the server only if it was given that file. The server listens on its own thread while the test
 * steps frames until an outcome callback has run. The address must be set before NetworkManager is
 * reset, and the client installed before the request is made.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "ProtocolFixture.h"
#include "platform/http/HttpClient.h"

namespace hero::test {
namespace {

// A throw-away self-signed certificate for 127.0.0.1.
struct SelfSigned {
    // Both handles belong to this object and are freed in its destructor, so it is used in place
    // and not copied.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    SelfSigned() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from one minute ago until an hour from now; the early start keeps a small clock
        // difference from making it not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        for (const char* ext : {"IP:127.0.0.1"}) {
            // The tests connect to a bare IP address, which is matched against an IP entry among
            // the subject alternative names.
            X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, ext);
            X509_add_ext(cert, e, -1);
            X509_EXTENSION_free(e);
        }
        // The certificate is its own issuer and is loaded as the client's CA file, so it is marked
        // as a CA.
        X509_EXTENSION* bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(cert, bc, -1);
        X509_EXTENSION_free(bc);
        // Signing comes last because the signature covers the names, dates, key and extensions set
        // above; a later change would invalidate it.
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    bool WritePem(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f)
            return false;
        bool ok = PEM_write_X509(f, cert) == 1;
        std::fclose(f);
        return ok;
    }
};

class HttpsTest : public ProtocolFixture {};

// The same exchange over TLS: with the server's certificate trusted the request succeeds; with
// only the system's bundle the unknown certificate is refused and the request fails.
TEST_F(HttpsTest, EncryptedEndpointOverTls) {
    SelfSigned tls;
    const std::string caFile = (dataDir / "ca.pem").string();
    ASSERT_TRUE(tls.WritePem(caFile));

    httplib::SSLServer https(tls.cert, tls.key);
    std::string seenBody;
    // One request per connection, so no idle keep-alive connection occupies the server when it is
    // stopped.
    https.set_keep_alive_max_count(1);
    https.Post("/protocol.api", [&](const httplib::Request& req, httplib::Response& res) {
        seenBody = req.body;
        res.set_content(Encrypt(R"({"resultCode":1,"currentTimeAtServer":1,"memberData":{"gold":10}})"), "text/plain");
    });
    const int port = https.bind_to_any_port("127.0.0.1");
    // From here to the join the checks are EXPECT, not ASSERT: an early return would destroy a
    // joinable thread, which terminates the process.
    std::thread thread([&] { https.listen_after_bind(); });
    for (int i = 0; i < 500 && !https.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    AppSettings::Instance().Set(NetworkManager::SETTING_GAME_URL, "https://127.0.0.1:" + std::to_string(port) + "/protocol.api");
    NetworkManager::ResetInstance();

    auto trusting = HttpClient::Create();
    trusting->SetCaFile(caFile);
    NetworkHandler::self()->SetHttpClient(trusting);
    Outcome o;
    net().RequestUserData(o.Success(), o.Error(), o.Fail());
    EXPECT_TRUE(StepUntil([&] { return o.calls() > 0; }));
    EXPECT_EQ(o.successes, 1) << o.message;
    EXPECT_EQ(net().UserData.gold, 10);
    // The body is still encrypted with the game's key inside the TLS connection, so the server
    // receives cipher text.
    EXPECT_TRUE(Cipher::DecryptFromBase64(KEY, seenBody).has_value());

    // A new client has not been given caFile. Server and address stay the same, so trust is the
    // only difference from the request above.
    NetworkHandler::self()->SetHttpClient(HttpClient::Create());
    Outcome refused;
    net().RequestUserData(refused.Success(), refused.Error(), refused.Fail());
    EXPECT_TRUE(StepUntil([&] { return refused.calls() > 0; }));
    EXPECT_EQ(refused.fails, 1);
    EXPECT_EQ(refused.calls(), 1);
    EXPECT_FALSE(refused.message.empty());

    // The listening call blocks its thread until stop(), so joining first would hang.
    https.stop();
    thread.join();
}

// A secure endpoint that redirects: to another https address the request follows; to plain
// http it is refused, and the plain server never sees the body.
TEST_F(HttpsTest, RedirectsNeverLeaveTls) {
    SelfSigned tls;
    const std::string caFile = (dataDir / "ca.pem").string();
    ASSERT_TRUE(tls.WritePem(caFile));

    httplib::SSLServer https(tls.cert, tls.key);
    https.set_keep_alive_max_count(1);
    // The handler captures this string by reference, so assigning it later changes the redirect
    // without restarting the server. It starts at the fixture's plain HTTP server.
    std::string plainTarget = server.Base() + "/other";
    https.Post("/protocol.api", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", plainTarget);
    });
    https.Post("/moved", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(Encrypt(R"({"resultCode":1,"currentTimeAtServer":1,"memberData":{"gold":12}})"), "text/plain");
    });
    const int port = https.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { https.listen_after_bind(); });
    for (int i = 0; i < 500 && !https.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string secureBase = "https://127.0.0.1:" + std::to_string(port);

    AppSettings::Instance().Set(NetworkManager::SETTING_GAME_URL, secureBase + "/protocol.api");
    NetworkManager::ResetInstance();
    auto trusting = HttpClient::Create();
    trusting->SetCaFile(caFile);
    NetworkHandler::self()->SetHttpClient(trusting);
    // The plain server is ready with a valid answer, so a followed downgrade would show up as gold
    // 99 and as an entry in seen().
    server.AnswerWith(Encrypt(R"({"resultCode":1,"currentTimeAtServer":1,"memberData":{"gold":99}})"));

    Outcome downgraded;
    net().RequestUserData(downgraded.Success(), downgraded.Error(), downgraded.Fail());
    EXPECT_TRUE(StepUntil([&] { return downgraded.calls() > 0; }));
    EXPECT_EQ(downgraded.fails, 1);
    EXPECT_EQ(downgraded.calls(), 1);
    EXPECT_NE(LastFailure().find("https"), std::string::npos) << LastFailure();
    EXPECT_TRUE(server.seen().empty());
    EXPECT_NE(net().UserData.gold, 99);

    // Same handler, now pointing to a path on the same TLS server, where the trusted certificate
    // still applies. Gold 12 is sent only by that path, so it proves the redirect was followed.
    plainTarget = secureBase + "/moved";
    Outcome followed;
    net().RequestUserData(followed.Success(), followed.Error(), followed.Fail());
    EXPECT_TRUE(StepUntil([&] { return followed.calls() > 0; }));
    EXPECT_EQ(followed.successes, 1) << followed.message;
    EXPECT_EQ(net().UserData.gold, 12);

    https.stop();
    thread.join();
}

} // namespace
} // namespace hero::test

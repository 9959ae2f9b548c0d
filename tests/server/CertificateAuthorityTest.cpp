#include "CertificateAuthority.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "ServerCertificates.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using server::CertificateAuthority;
using server::PemCertificate;

namespace {

const std::vector<std::string> kLoopback { "localhost", "127.0.0.1", "::1" };

X509* parse(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return certificate;
}

// Whether a TLS client that trusts `authorityPem` accepts `certificatePem` as a server's certificate.
bool trustedAsServer(const std::string& authorityPem, const std::string& certificatePem)
{
    X509* authority = parse(authorityPem);
    X509* certificate = parse(certificatePem);
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, authority);
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, store, certificate, nullptr);
    X509_STORE_CTX_set_purpose(context, X509_PURPOSE_SSL_SERVER);
    const bool trusted = X509_verify_cert(context) == 1;
    X509_STORE_CTX_free(context);
    X509_STORE_free(store);
    X509_free(certificate);
    X509_free(authority);
    return trusted;
}

std::string contents(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

mode_t permissionsOf(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

TEST(CertificateAuthority, ALimitedAuthorityIsTrustedForItsOwnNamesAlone)
{
    const std::unique_ptr<CertificateAuthority> authority
        = CertificateAuthority::create("Narrow", { "localhost", "127.0.0.1", "::1", "*.play.example" });
    ASSERT_TRUE(authority);
    const struct {
        std::vector<std::string> names;
        bool trusted;
    } cases[] = {
        { kLoopback, true },
        { { "eu.play.example" }, true },
        { { "bank.example" }, false },
        { { "localhost", "127.0.0.2" }, false },
        { { "::2" }, false },
    };
    for (const auto& c : cases) {
        const std::optional<PemCertificate> issued = authority->issueServerCertificate(c.names);
        ASSERT_TRUE(issued) << c.names.front();
        EXPECT_EQ(trustedAsServer(authority->certificatePem(), issued->certificate), c.trusted)
            << c.names.back();
    }
    X509* certificate = parse(authority->certificatePem());
    EXPECT_EQ(X509_get_pathlen(certificate), 0) << "it certifies no other authority";
    X509_free(certificate);
}

TEST(CertificateAuthority, IssuesServerCertificatesThatClientsTrustingItAccept)
{
    const std::unique_ptr<CertificateAuthority> authority = CertificateAuthority::create("Test authority");
    ASSERT_TRUE(authority);
    const std::optional<PemCertificate> issued = authority->issueServerCertificate(kLoopback);
    ASSERT_TRUE(issued);
    EXPECT_TRUE(trustedAsServer(authority->certificatePem(), issued->certificate));
    EXPECT_FALSE(
        trustedAsServer(CertificateAuthority::create("Another")->certificatePem(), issued->certificate));

    X509* certificate = parse(issued->certificate);
    EXPECT_EQ(X509_check_host(certificate, "localhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ip_asc(certificate, "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_ip_asc(certificate, "::1", 0), 1);
    EXPECT_NE(X509_check_host(certificate, "example.org", 0, 0, nullptr), 1);
    X509_free(certificate);
    EXPECT_TRUE(issued->privateKey.starts_with("-----BEGIN PRIVATE KEY-----"));
}

TEST(CertificateAuthority, VouchesOnlyForItsOwnCurrentCertificatesForTheirNames)
{
    const std::unique_ptr<CertificateAuthority> authority = CertificateAuthority::create("Test authority");
    const std::string certificate = authority->issueServerCertificate(kLoopback, 60)->certificate;
    EXPECT_TRUE(authority->vouchesFor(certificate, kLoopback, 30));
    EXPECT_TRUE(authority->vouchesFor(certificate, { "127.0.0.1" }, 59));
    EXPECT_FALSE(authority->vouchesFor(certificate, kLoopback, 61));
    EXPECT_FALSE(authority->vouchesFor(certificate, { "localhost", "10.0.0.1" }, 0));
    EXPECT_FALSE(authority->vouchesFor(certificate, { "example.org" }, 0));
    const std::string others
        = CertificateAuthority::create("Another")->issueServerCertificate(kLoopback)->certificate;
    EXPECT_FALSE(authority->vouchesFor(others, kLoopback, 0));
    EXPECT_FALSE(authority->vouchesFor("not a certificate", kLoopback, 0));
}

TEST(CertificateAuthority, ComesBackFromItsPemTextsAndOnlyFromThose)
{
    const std::unique_ptr<CertificateAuthority> authority = CertificateAuthority::create("Test authority");
    const std::unique_ptr<CertificateAuthority> again
        = CertificateAuthority::fromPem(authority->certificatePem(), authority->privateKeyPem());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->certificatePem(), authority->certificatePem());
    EXPECT_TRUE(
        trustedAsServer(authority->certificatePem(), again->issueServerCertificate(kLoopback)->certificate));

    const std::unique_ptr<CertificateAuthority> other = CertificateAuthority::create("Another");
    const PemCertificate server = *authority->issueServerCertificate(kLoopback);
    EXPECT_FALSE(CertificateAuthority::fromPem(authority->certificatePem(), other->privateKeyPem()));
    EXPECT_FALSE(CertificateAuthority::fromPem(server.certificate, server.privateKey));
    EXPECT_FALSE(CertificateAuthority::fromPem("", ""));
}

TEST(CertificateAuthority, NamesThatAreNeitherHostsNorAddressesIssueNothing)
{
    const std::unique_ptr<CertificateAuthority> authority = CertificateAuthority::create("Test authority");
    for (const std::vector<std::string>& names : std::vector<std::vector<std::string>> {
             {}, { "" }, { "localhost,DNS:evil.example" }, { "a b" }, { "localhost", "\xC3\xA9" } })
        EXPECT_FALSE(authority->issueServerCertificate(names)) << names.size();
    EXPECT_TRUE(authority->issueServerCertificate({ "*.example.org", "fe80::1", "10.0.0.1" }));
}

TEST(ServerCertificates, TheFirstStartMakesTheAuthorityAndLaterStartsKeepIt)
{
    const vantry::test::ScratchFolder folder;
    const std::string path = folder.path();
    const std::optional<server::ServerCertificateFiles> first
        = server::prepareServerCertificates(path, kLoopback);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->madeAuthority);
    EXPECT_TRUE(first->madeCertificate);
    EXPECT_EQ(first->authority, path + "/ca.pem");
    for (const char* name : { "/ca.pem", "/ca-key.pem", "/server.pem", "/server-key.pem" })
        EXPECT_EQ(permissionsOf(path + name), 0600U) << name;
    EXPECT_TRUE(trustedAsServer(contents(first->authority), contents(first->certificate)));
    const std::string authority = contents(first->authority);
    const std::string certificate = contents(first->certificate);

    const std::optional<server::ServerCertificateFiles> second
        = server::prepareServerCertificates(path, kLoopback);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->madeAuthority);
    EXPECT_FALSE(second->madeCertificate);
    EXPECT_EQ(contents(second->certificate), certificate);

    // A host the authority does not vouch for: no certificate clients would refuse, nothing replaced.
    std::vector<std::string> names = kLoopback;
    names.push_back("10.1.2.3");
    vantry::test::LogCapture log;
    EXPECT_FALSE(server::prepareServerCertificates(path, names));
    EXPECT_EQ(log.take(),
        std::vector<std::string> { "certificates: the authority in " + path
            + "/ca.pem does not vouch for localhost, 127.0.0.1, ::1, 10.1.2.3, so clients would refuse this "
              "server: give --cert and --key, or move "
            + path + "/ca.pem and its key away to make a new authority (and give clients the new one)" });
    EXPECT_EQ(contents(first->authority), authority);
    EXPECT_EQ(contents(first->certificate), certificate);
}

TEST(ServerCertificates, AServerCertificateFromAnotherAuthorityIsIssuedAgain)
{
    const vantry::test::ScratchFolder folder;
    const std::string path = folder.path();
    ASSERT_TRUE(server::prepareServerCertificates(path, kLoopback));
    const PemCertificate stranger
        = *CertificateAuthority::create("Another")->issueServerCertificate(kLoopback);
    ASSERT_TRUE(server::writeOwnerOnlyFile(path + "/server.pem", stranger.certificate));
    ASSERT_TRUE(server::writeOwnerOnlyFile(path + "/server-key.pem", stranger.privateKey));

    const std::optional<server::ServerCertificateFiles> files
        = server::prepareServerCertificates(path, kLoopback);
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->madeCertificate);
    EXPECT_TRUE(trustedAsServer(contents(files->authority), contents(files->certificate)));
}

TEST(ServerCertificates, AnAuthorityWithoutItsKeyIsNeverReplaced)
{
    const vantry::test::ScratchFolder folder;
    const std::string path = folder.path();
    ASSERT_TRUE(server::prepareServerCertificates(path, kLoopback));
    const std::string authority = contents(path + "/ca.pem");
    ASSERT_TRUE(
        server::writeOwnerOnlyFile(path + "/ca-key.pem", CertificateAuthority::create("x")->privateKeyPem()));

    vantry::test::LogCapture log;
    EXPECT_FALSE(server::prepareServerCertificates(path, kLoopback));
    EXPECT_EQ(log.take(),
        std::vector<std::string> { "certificates: " + path + "/ca.pem and " + path
            + "/ca-key.pem are not a certificate authority with its key; move them away to make a new one" });
    EXPECT_EQ(contents(path + "/ca.pem"), authority);
}

TEST(ServerCertificates, TheHostNamesCoverLoopbackAndTheAddressListenedOn)
{
    EXPECT_EQ(server::serverHostNames("127.0.0.1"), kLoopback);
    EXPECT_EQ(server::serverHostNames("localhost"), kLoopback);
    std::vector<std::string> names = kLoopback;
    names.push_back("192.168.1.5");
    EXPECT_EQ(server::serverHostNames("192.168.1.5"), names);
    EXPECT_GE(server::serverHostNames("0.0.0.0").size(), kLoopback.size());
}

} // namespace

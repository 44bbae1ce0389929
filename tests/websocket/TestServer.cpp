/*
 * Runs a small WebSocket server on the loopback address for tests to connect to, and makes
 * throw-away certificates for its TLS. The constructor starts accept() as a coroutine and a thread
 * that runs the io_context; accept() then starts a session() for each connection, which does the
 * TLS handshake if one is wanted and passes the stream to speak(). All these coroutines run on
 * that one thread. What they hear goes into `heard` under the mutex, because the test reads it
 * from its own thread.
 */
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include "TestServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <stdexcept>
#include <thread>

namespace tarven::websocket::fixture {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Lets one of OpenSSL's PEM writers fill a memory BIO and returns the text. The untyped pointer
// allows the same function to serve certificates and keys, through writeCertificate and writeKey
// below.
std::string pemOf(int (*write)(BIO*, void*), void* what) {
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio, what);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's own buffer, so the text is copied before the BIO is freed.
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

// Values such as "hash" and "keyid" are worked out from the certificates in the context: the first
// from the subject's public key, the second from the issuer's key identifier. Both must therefore
// be filled in that far before this is called.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) throw std::runtime_error("cannot make a certificate extension");
    // Adds a copy at the end (-1), so the extension made here still has to be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A day's certificate for `key`, named `commonName`; signed by itself when there is no issuer.
X509* certificateFor(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey) {
    X509* certificate = X509_new();
    // Versions count from 0: 2 means X.509 v3, the version that can carry extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Offsets in seconds from now: valid since an hour ago and for 24 hours to come.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate takes its own subject as issuer, which is why the subject's name
    // is set first.
    X509* signer = issuer != nullptr ? issuer : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    if (issuer == nullptr) {
        addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    } else {
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, signer, NID_subject_alt_name, "DNS:localhost");
        addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        addExtension(certificate, signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    X509_sign(certificate, issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}

int writeCertificate(BIO* bio, void* what) { return PEM_write_bio_X509(bio, static_cast<X509*>(what)); }
int writeKey(BIO* bio, void* what) {
    return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(what), nullptr, nullptr, 0, nullptr, nullptr);
}

}  // namespace

// The authority comes first, as the server's certificate takes its issuer name, key identifier and
// signature from it. The authority's private key is not handed out. Each call makes new keys, so a
// certificate from one call does not verify against the authority of another, although both
// authorities bear the same name.
Certificates makeCertificates() {
    EVP_PKEY* authorityKey = EVP_EC_gen("P-256");
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    X509* authority = certificateFor(authorityKey, "Tarven test authority", 1, nullptr, nullptr);
    X509* server = certificateFor(serverKey, "localhost", 2, authority, authorityKey);
    Certificates out{pemOf(writeCertificate, authority), pemOf(writeCertificate, server), pemOf(writeKey, serverKey)};
    X509_free(server);
    X509_free(authority);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(authorityKey);
    return out;
}

// What the server's thread and the test's thread share. `io` stands before `acceptor` because
// members are initialised in order and the acceptor is built on it.
struct TestServer::Impl {
    Behaviour behaviour;
    asio::io_context io;
    std::optional<asio::ssl::context> tls;
    // Port 0 has the system pick a free port, which port() reads back. The acceptor listens from
    // here on, so a client may connect even before the thread has started.
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    mutable std::mutex mutex;
    Heard heard;
    std::thread thread;

    // A template, so that a plain socket and a TLS stream go through the same conversation: one
    // HTTP request, then either a 404 or the upgrade and a loop over messages.
    template <class Stream>
    asio::awaitable<void> speak(Stream& stream) {
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        co_await http::async_read(stream, buffer, request, asio::use_awaitable);
        {
            // The block ends the lock before the next co_await. Held across it, the lock would
            // keep heard() waiting for as long as the client stays silent.
            const std::lock_guard lock(mutex);
            heard.target = std::string(request.target());
        }
        // A plain HTTP request gets the 404 under every behaviour.
        if (behaviour == Behaviour::NotWebSocket || !ws::is_upgrade(request)) {
            http::response<http::string_body> response(http::status::not_found, request.version());
            response.body() = "nothing here";
            response.prepare_payload();
            co_await http::async_write(stream, response, asio::use_awaitable);
            co_return;
        }
        ws::stream<Stream&> socket(stream);
        // The request has already been read off the stream, so it is passed in; without it
        // async_accept would wait for another one.
        co_await socket.async_accept(request, asio::use_awaitable);
        try {
            for (;;) {
                beast::flat_buffer message;
                co_await socket.async_read(message, asio::use_awaitable);
                {
                    const std::lock_guard lock(mutex);
                    // Noted before the behaviour is acted on, so the message that sets off a close
                    // or a cut is recorded too.
                    heard.messages.push_back(beast::buffers_to_string(message.data()));
                }
                if (behaviour == Behaviour::CloseWithReason) {
                    co_await socket.async_close(ws::close_reason(ws::close_code::policy_error, kCloseReason),
                                                asio::use_awaitable);
                    co_return;
                }
                if (behaviour == Behaviour::Drop) {
                    // Closes the TCP socket beneath any TLS, so no WebSocket close frame is sent.
                    beast::get_lowest_layer(stream).close();
                    co_return;
                }
                // Text is answered as text and binary as binary.
                socket.binary(socket.got_binary());
                co_await socket.async_write(message.data(), asio::use_awaitable);
            }
        } catch (const beast::system_error& error) {
            // A close frame from the client ends the read with this error. Any other failure
            // leaves closeCode empty, which tells a goodbye from a broken connection.
            if (error.code() == ws::error::closed) {
                const std::lock_guard lock(mutex);
                heard.closeCode = socket.reason().code;
            }
        }
    }

    // Takes the socket by value, so the coroutine owns it for as long as the connection lasts.
    asio::awaitable<void> session(tcp::socket socket) {
        try {
            if (tls) {
                beast::ssl_stream<tcp::socket> stream(std::move(socket), *tls);
                co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
                co_await speak(stream);
            } else {
                co_await speak(socket);
            }
        } catch (const std::exception&) {
            // the client went, one way or another
        }
    }

    asio::awaitable<void> accept() {
        for (;;) {
            tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
            // Each connection has its own coroutine, so a quiet client does not hold up the next
            // accept.
            asio::co_spawn(io, session(std::move(socket)), asio::detached);
        }
    }
};

// Behaviour and TLS are set before the thread starts, because the coroutines read them without the
// lock. `tls` is used during construction and not kept.
TestServer::TestServer(Behaviour behaviour, const Certificates* tls) : impl_(std::make_unique<Impl>()) {
    impl_->behaviour = behaviour;
    if (tls != nullptr) {
        impl_->tls.emplace(asio::ssl::context::tls_server);
        // The chain holds the server's certificate alone, so a client must already have the
        // authority's to verify it.
        impl_->tls->use_certificate_chain(asio::buffer(tls->serverPem));
        impl_->tls->use_private_key(asio::buffer(tls->serverKeyPem), asio::ssl::context::pem);
    }
    // Started before the thread, since run() returns at once when it finds no work.
    asio::co_spawn(impl_->io, impl_->accept(), asio::detached);
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

TestServer::~TestServer() {
    // stop() makes run() return even with connections still open; the join then has to come before
    // Impl goes, as the thread is using it.
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t TestServer::port() const { return impl_->acceptor.local_endpoint().port(); }

TestServer::Heard TestServer::heard() const {
    // The copy is made under the lock, so the caller gets a consistent snapshot that later
    // messages do not change.
    const std::lock_guard lock(impl_->mutex);
    return impl_->heard;
}

// Binds port 0 to learn a free number; the acceptor closes on return, which leaves the port with
// no listener.
std::uint16_t unusedPort() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

}  // namespace tarven::websocket::fixture

/*
 * Creates throwaway certificates by running openssl, then starts a Python server as a child
 * process that presents one of them. Parent and child communicate through files in a temporary
 * directory: the child reports its ports and logs requests there, and the parent replaces the
 * route table there. The object owns the child, and its destructor ends it.
 */
#include "tests/support/https_test_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#ifndef QRELNVM_SOURCE_DIR
// Without a definition from the build, the script is looked up relative to the working directory.
#define QRELNVM_SOURCE_DIR "."
#endif

namespace {

// Output is discarded, so on failure the exception carries the command itself, ready to be run by
// hand.
void run_openssl(const std::string& arguments) {
    const std::string command = "openssl " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Keeps spaces in a path from splitting the shell command; the path itself must hold no single
// quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

// The authorities come first because signing reads their key and certificate files. For a client
// that trusts only ca.pem, "wrong_host" fails on the name alone and "foreign" on the issuer alone.
TestPki::TestPki() {
    make_ca("ca");
    make_ca("other_ca");
    make_server("server", "ca", "IP:127.0.0.1");
    make_server("wrong_host", "ca", "DNS:other-host.invalid");
    make_server("foreign", "other_ca", "IP:127.0.0.1");
}

void TestPki::make_ca(const std::string& name) {
    // With -nodes the key is stored unencrypted, so no later step stops to ask for a passphrase.
    run_openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=qrelnvm " + name +
                "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -keyout " +
                quoted(key(name)) + " -out " + quoted(cert(name)));
}

void TestPki::make_server(const std::string& name, const std::string& ca, const std::string& alt_name) {
    const std::string csr = dir_.file(name + ".csr"), ext = dir_.file(name + ".ext");
    // The extensions go through a file given to the signing step, because "openssl x509 -req" does
    // not by default take them from the request.
    dir_.write(name + ".ext", "subjectAltName=" + alt_name +
                                  "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                                  "keyUsage=digitalSignature\n");
    run_openssl("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + name + " -keyout " +
                quoted(key(name)) + " -out " + quoted(csr));
    run_openssl("x509 -req -days 2 -in " + quoted(csr) + " -CA " + quoted(cert(ca)) + " -CAkey " + quoted(key(ca)) +
                " -extfile " + quoted(ext) + " -out " +
                quoted(cert(name)));
}

HttpsTestServer::HttpsTestServer(const TestPki& pki, const std::string& cert_name) {
    const std::string script = QRELNVM_SOURCE_DIR "/tests/support/https_test_server.py";
    std::vector<std::string> args = {"python3",       script,
                                     "--cert",        pki.cert(cert_name),
                                     "--key",         pki.key(cert_name),
                                     "--routes",      dir_.file("routes.json"),
                                     "--log",         dir_.file("requests.log"),
                                     "--ports",       dir_.file("ports.json"),
                                     "--lifetime",    "300"};
    // Creating the log up front lets requests() read an existing, empty file before any request
    // arrives.
    dir_.write("requests.log", "");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        std::vector<char*> argv;
        // The pointers refer into the strings of args, which must stay alive and unchanged until
        // execvp replaces the process.
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp("python3", argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers
        // inherited from the parent, which exit would run and flush a second time.
        _exit(127);
    }
    // The server writes its ports once it listens; wait a bounded time for them.
    for (int attempt = 0; attempt < 1200 && !dir_.exists("ports.json"); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!dir_.exists("ports.json")) throw std::runtime_error("the test server did not start");
    const nlohmann::json ports = nlohmann::json::parse(dir_.read("ports.json"));
    https_port_ = ports.at("https");
    http_port_ = ports.at("http");
    silent_port_ = ports.at("silent");
}

HttpsTestServer::~HttpsTestServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the child so that no zombie remains. The members are destroyed after this body, so
        // the temporary directory outlives the server that uses it.
        waitpid(pid_, nullptr, 0);
    }
}

std::string HttpsTestServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(https_port_) + path;
}
std::string HttpsTestServer::http_url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}
std::string HttpsTestServer::silent_url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(silent_port_) + path;
}

void HttpsTestServer::set_routes(const nlohmann::json& routes) {
    // Writing beside the table and renaming over it is atomic within one directory, so the server
    // reads either the old table or the new one, never half of one.
    dir_.write("routes.json.part", routes.dump());
    if (std::rename(dir_.file("routes.json.part").c_str(), dir_.file("routes.json").c_str()) != 0)
        throw std::runtime_error("cannot write the routes");
}

std::vector<std::string> HttpsTestServer::requests() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_.file("requests.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

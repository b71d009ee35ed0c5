// A real HTTPS server on 127.0.0.1 for the online install tests (tests/support/https_test_server.py), and the
// certificates it needs, made with the openssl command line when the test runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

// A test certificate authority that signs a certificate for 127.0.0.1, one for another host name, and a second,
// unrelated authority that signs a certificate for 127.0.0.1.
class TestPki {
public:
    TestPki();
    std::string ca_file() const { return dir_.file("ca.pem"); }
    // Certificate and key files of a server, by name: "server", "wrong_host", "foreign".
    std::string cert(const std::string& name) const { return dir_.file(name + ".pem"); }
    std::string key(const std::string& name) const { return dir_.file(name + ".key"); }

private:
    void make_ca(const std::string& name);
    void make_server(const std::string& name, const std::string& ca, const std::string& alt_name);
    TempDir dir_;
};

class HttpsTestServer {
public:
    // Starts the server with the named certificate of `pki`; throws when it does not come up.
    HttpsTestServer(const TestPki& pki, const std::string& cert_name);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int https_port() const { return https_port_; }
    int http_port() const { return http_port_; }
    int silent_port() const { return silent_port_; }
    // "https://127.0.0.1:<port><path>" (or http, or the silent port).
    std::string url(const std::string& path) const;
    std::string http_url(const std::string& path) const;
    std::string silent_url(const std::string& path) const;
    // Replaces the route table (see the script for the answers a route may give).
    void set_routes(const nlohmann::json& routes);
    // The requests seen so far, "<scheme> <path>" each.
    std::vector<std::string> requests() const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int https_port_ = 0, http_port_ = 0, silent_port_ = 0;
};

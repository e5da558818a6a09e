#pragma once
// The game service's host: built in at configure time, overridden at start by
// the environment variable KVGAME_SERVICE_HOST ("host" or "host:port").
#include <string>

// Host (with ":port" when one was given) of the game service.
std::wstring ServiceHost();
// "http://" + host: the base of every request to the game service.
std::wstring ServiceBaseUrl();

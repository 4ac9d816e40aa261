#pragma once
struct CPlatformWindow {};

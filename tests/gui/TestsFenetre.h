// The window's test classes, run one by one or all by tests/gui/main.cpp.
#pragma once

#include <QObject>
#include <memory>

std::unique_ptr<QObject> CreerTestControlesFenetre();
std::unique_ptr<QObject> CreerTestCommandes();
std::unique_ptr<QObject> CreerTestDepots();

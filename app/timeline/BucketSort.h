#pragma once

#include <algorithm>
#include <vector>

// Sorts by a small whole-number bucket first (a distance in days), then each bucket by less.
// Counting into a few hundred buckets is linear and its write positions stay in cache; with
// thousands of buckets the scattered writes miss it, and one std::sort is faster.
// bucketOf must give 0 .. buckets - 1.
template <typename Key, typename BucketOf, typename Less>
void bucketSort(std::vector<Key> &keys, size_t buckets, BucketOf bucketOf, Less less)
{
    std::vector<size_t> starts(buckets + 1, 0);
    for (const Key &key : keys)
        ++starts[size_t(bucketOf(key)) + 1];
    for (size_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    std::vector<Key> sorted(keys.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const Key &key : keys)
        sorted[next[size_t(bucketOf(key))]++] = key;
    for (size_t b = 0; b < buckets; ++b) {
        if (starts[b + 1] - starts[b] > 1)
            std::sort(sorted.begin() + std::ptrdiff_t(starts[b]), sorted.begin() + std::ptrdiff_t(starts[b + 1]), less);
    }
    keys = std::move(sorted);
}

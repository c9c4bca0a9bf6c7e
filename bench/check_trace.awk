# Checks that a trace from tracestat_gen is one tracestat can take without
# tripping its limits: well-formed lines, times that never go back, an entity
# that leaves only a record it is inside, at most 19 entities inside any
# record (one below the capacity of 20 of tracestat's lists), no more
# entities in service than channels, and the end-of-run line last.
# Prints a one-line summary; exits 1 at the first violation.
#
#   awk -f bench/check_trace.awk < trace

function fail(message) {
    printf "line %d: %s: %s\n", NR, message, $0 > "/dev/stderr"
    failed = 1
    exit 1
}

function enter(r, id) {
    if ((r, id) in inside) fail("entity is already inside " r)
    inside[r, id] = $3
    if (++content[r] > limit[r]) fail("more than " limit[r] " inside " r)
    if (content[r] > most[r]) most[r] = content[r]
}

function leave(r, id) {
    if (!((r, id) in inside)) fail("entity is not inside " r)
    entryTime = inside[r, id]
    delete inside[r, id]
    content[r]--
    return entryTime
}

BEGIN {
    FS = ","
    limit["queueUni"] = 19;   limit["queuePak"] = 19
    limit["resourceUni"] = 2; limit["resourcePak"] = 1
    recordOf["ured_uni"] = "queueUni";    recordOf["izred_uni"] = "queueUni"
    recordOf["ured_pak"] = "queuePak";    recordOf["izred_pak"] = "queuePak"
    recordOf["usal_uni"] = "resourceUni"; recordOf["izsal_uni"] = "resourceUni"
    recordOf["usal_pak"] = "resourcePak"; recordOf["izsal_pak"] = "resourcePak"
    lastId = 0
    lastTime = 0
}

{
    if (ended) fail("line after the end-of-run line")
    if (NF != 3 || $0 !~ /^[a-z_]+,(0|[1-9][0-9]*),[0-9]+\.[0-9]+$/) fail("malformed line")
    if ($3 + 0 < lastTime) fail("time goes back")
    lastTime = $3 + 0
    id = $2 + 0
}

$1 == "vsim" {
    if (id != 0) fail("end-of-run line with an id other than 0")
    ended = 1
    next
}

!($1 in recordOf) { fail("unknown event") }

$1 == "ured_uni" || $1 == "ured_pak" {
    if (id <= lastId) fail("entity ids do not increase")
    lastId = id
    arrivals++
    enter(recordOf[$1], id)
    next
}

# An entity leaves the queue only to seize the service point at once.
$1 == "izred_uni" || $1 == "izred_pak" {
    if (leave(recordOf[$1], id) == $3) zeroWaits++
    else waits++
    justLeft[$1 == "izred_uni" ? "usal_uni" : "usal_pak"] = id
    next
}

$1 == "usal_uni" || $1 == "usal_pak" {
    if (!($1 in justLeft) || justLeft[$1] != id) fail("seizing entity did not just leave the queue")
    delete justLeft[$1]
    enter(recordOf[$1], id)
    next
}

{ leave(recordOf[$1], id) }

END {
    if (failed) exit 1
    if (!ended) { NR++; $0 = ""; fail("no end-of-run line") }
    printf "ok: %d lines, %d entities, %d passed the queue without waiting, %d waited, " \
        "longest queues %d and %d\n", NR, arrivals, zeroWaits, waits, most["queueUni"], most["queuePak"]
}

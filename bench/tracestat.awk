# tracestat written again in plain awk (mawk, POSIX awk): the same nine
# events, the same update rules and the same report. It serves as the
# yardstick a scripting tool sets for tracestat's speed, and as a second,
# independent computation of the report: on a valid trace both must print
# the same bytes.
#
#   awk -f bench/tracestat.awk < trace
#
# Valid means what tracestat-gen writes: an entity is inside a record at most
# once and leaves only a record it is inside, so the entry times live in one
# associative array keyed by record and id. Lines are split at the first two
# commas exactly as tracestat splits them; a third comma ends the time field
# here, where tracestat's conversion stops at it anyway.

# The update rules keep tracestat's order of floating-point operations, so
# both programs round every intermediate result alike.
function enter(r, id, t) {
    entries[r]++
    area[r] += (t - lastChange[r]) * content[r]
    content[r]++
    if (content[r] > maxContent[r]) maxContent[r] = content[r]
    lastChange[r] = t
    add(r, id, t)
}

# Like tracestat, a leave of an entity that is not inside changes nothing.
function leave(r, id, t,    d) {
    if (!((r, id) in entryTime)) return
    d = t - entryTime[r, id]
    totalTime[r] += d
    area[r] += (t - lastChange[r]) * content[r]
    lastChange[r] = t
    if (isQueue[r] && d == 0) zeroEntries[r]++
    delete entryTime[r, id]
    listCount[r]--
    content[r]--
}

function closeRecord(r, t) {
    endTime[r] = t
    area[r] += (t - lastChange[r]) * content[r]
}

# tracestat's entity lists hold 20 entries; one more ends the run.
function add(r, id, t) {
    if (listCount[r] == kCapacity) {
        print "Greska dodaj id" > "/dev/stderr"
        overflowed = 1
        exit 1
    }
    listCount[r]++
    entryTime[r, id] = t
}

# A zero denominator gives infinity or, for 0 / 0, not-a-number, which
# tracestat writes as "inf", "-inf" and "nan" whatever the sign of the NaN.
# Some awks stop with an error on a division by zero, so the results are
# spelled out here.
function quotient(a, b) {
    if (b != 0) return sprintf("%.3f", a / b)
    if (a > 0) return "inf"
    if (a < 0) return "-inf"
    return "nan"
}

function printQueueStats(r, name,    passed) {
    passed = entries[r] - content[r]
    print "STATISTIKE REDA CEKANJA - " name
    print "Broj entiteta koji je usao u red cekanja: " entries[r]
    print "Preostali broj entiteta u redu cekanja: " content[r]
    print "Maksimalni broj entiteta u redu: " maxContent[r]
    print "Srednje vreme cekanja u redu: " quotient(totalTime[r], passed)
    print "Srednji broj entiteta u redu: " quotient(area[r], endTime[r])
    print "Broj entiteta koji je prosao kroz red bez zadrzavanja: " zeroEntries[r]
    print "Procenat ulaza bez zadrzavanja: " quotient(zeroEntries[r] * 100.0, entries[r])
    print "Srednje vreme cekanja u redu (iskljuc. ent. koji se nisu zadrzali): " \
        quotient(totalTime[r], passed - zeroEntries[r])
    print ""
}

function printResourceStats(r, channels, name) {
    print "STATISTIKE RESURSA - " name
    print "Broj entiteta koji je usao u resurs: " entries[r]
    print "Preostali broj entiteta u resursu: " content[r]
    print "Maksimalni broj zauzetih kanala opsluge: " maxContent[r]
    print "Srednje vreme opsluge: " quotient(totalTime[r], entries[r] - content[r])
    print "Srednji broj zauzetih kanala: " quotient(area[r], endTime[r])
    # Over a zero endTime the mean is already infinite or not a number, and
    # dividing it by the channel count keeps it so.
    print "Iskoriscenost: " \
        (endTime[r] != 0 ? quotient(area[r] / endTime[r], channels) : quotient(area[r], endTime[r]))
    print ""
}

BEGIN {
    FS = ","
    kCapacity = 20
    split("queueUni queuePak resourceUni resourcePak", records, " ")
    for (i = 1; i <= 4; i++) {
        r = records[i]
        entries[r] = content[r] = maxContent[r] = listCount[r] = 0
        totalTime[r] = area[r] = lastChange[r] = endTime[r] = 0
        zeroEntries[r] = 0
        isQueue[r] = (i <= 2)
    }
    simTime = 0
    recordOf["ured_uni"] = "queueUni";     isEnter["ured_uni"] = 1
    recordOf["izred_uni"] = "queueUni";    isEnter["izred_uni"] = 0
    recordOf["ured_pak"] = "queuePak";     isEnter["ured_pak"] = 1
    recordOf["izred_pak"] = "queuePak";    isEnter["izred_pak"] = 0
    recordOf["usal_uni"] = "resourceUni";  isEnter["usal_uni"] = 1
    recordOf["izsal_uni"] = "resourceUni"; isEnter["izsal_uni"] = 0
    recordOf["usal_pak"] = "resourcePak";  isEnter["usal_pak"] = 1
    recordOf["izsal_pak"] = "resourcePak"; isEnter["izsal_pak"] = 0
}

$1 in recordOf {
    if (isEnter[$1]) enter(recordOf[$1], $2 + 0, $3 + 0)
    else leave(recordOf[$1], $2 + 0, $3 + 0)
    next
}

$1 == "vsim" {
    simTime = $3 + 0
    for (i = 1; i <= 4; i++) closeRecord(records[i], simTime)
}

END {
    if (overflowed) exit 1
    printf "Vreme simulacije: %.3f\n\n", simTime
    printQueueStats("queueUni", "UNIVERZALNI")
    printQueueStats("queuePak", "PAKETSKI")
    printResourceStats("resourceUni", 2, "UNIVERZALNI")
    printResourceStats("resourcePak", 1, "PAKETSKI")
}

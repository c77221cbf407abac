'use strict';
// What goes wrong in a session, each answered with its reason: a program that does not
// build or is not there, arguments gdb cannot pass, a stop at a signal with its
// exception information, an exit code, a step out of the outermost frame, and a
// terminate that ends gdb and the program.

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const { Session, ENGINE_PROGRAMS, EXAMPLES } = require('./support');

const program = name => path.join(ENGINE_PROGRAMS, name);

async function session(t, name) {
    const s = new Session(name);
    t.after(() => s.kill());
    await s.start();
    await s.initialize();
    return s;
}

test('a program that does not build fails the launch with the compiler\'s lines', async t => {
    const s = await session(t, 'failures-build');
    await assert.rejects(s.dc.launchRequest({ program: program('Bad.pas') }),
                         /Bad\.pas does not compile:\nBad\.pas:4: Error: Identifier not found "Undeclared"/);
    assert.match(s.output.console, /Bad\.pas:4: Error: Identifier not found/);
    await s.finish();
});

test('a program that builds with a warning says it on the console at launch', async t => {
    const s = await session(t, 'failures-warning');
    await s.dc.launchRequest({ program: program('Warns.pas') });
    assert.match(s.output.console,
                 /Warns\.pas:9: Warning: Local variable "Unset" does not seem to be initialized\n/);
    await s.finish();
});

test('a launch of what is not there says why', async t => {
    const s = await session(t, 'failures-launch');
    await assert.rejects(s.dc.launchRequest({ program: '/nonexistent/Missing.pas' }),
                         /^Error: launch: no program \/nonexistent\/Missing\.pas: No such file or directory$/);
    await assert.rejects(s.dc.launchRequest({ program: program('Exits.pas'), locale: 'xx-XX' }),
                         /launch: unknown locale 'xx-XX' \(known: en-US, /);
    await assert.rejects(s.dc.launchRequest({ program: program('Exits.pas'), ide: '1999' }),
                         /launch: the argument 'ide' must be one of 2005, 2006, 2007, not '1999'/);
    await s.finish();
});

test('the exit code is the program\'s, with its arguments, a blank in one kept', async t => {
    const s = await session(t, 'failures-exit');
    const initialized = s.dc.waitForEvent('initialized');
    await s.dc.launchRequest({ program: program('Exits.pas'), args: ['a', 'b c'],
                               cwd: ENGINE_PROGRAMS });
    await initialized;
    const bp = await s.dc.setBreakpointsRequest({ source: { path: program('Exits.pas') },
                                                  breakpoints: [{ line: 7 }, { line: 1000 }] });
    assert.deepEqual(bp.body.breakpoints.map(b => b.verified), [true, false]);
    assert.match(bp.body.breakpoints[1].message, /^no breakpoint at Exits\.pas:1000: /);
    const exited = s.dc.waitForEvent('exited');
    const end = s.nextStop();
    await s.dc.configurationDoneRequest();
    assert.equal((await end).event, 'terminated');
    assert.equal((await exited).body.exitCode, 5);
    await assert.rejects(s.dc.nextRequest({ threadId: 1 }), /no program is being debugged/);
    await s.finish();
});

test('a signal stops the program as an exception', async t => {
    const s = await session(t, 'failures-signal');
    const initialized = s.dc.waitForEvent('initialized');
    await s.dc.launchRequest({ program: program('Crash.pas') });
    await initialized;
    const stop = s.nextStop();
    await s.dc.configurationDoneRequest();
    const stopped = await stop;
    assert.equal(stopped.body.reason, 'exception');
    assert.equal(stopped.body.description, 'received SIGSEGV (Segmentation fault)');
    const r = await s.dc.stackTraceRequest({ threadId: 1 });
    assert.equal(r.body.stackFrames[0].line, 9);
    const info = await s.dc.exceptionInfoRequest({ threadId: 1 });
    assert.equal(info.body.exceptionId, 'SIGSEGV');
    assert.equal(info.body.breakMode, 'always');
    await s.dc.setExceptionBreakpointsRequest({ filters: [] });
    const end = await s.step('continue');
    assert.equal(end.event, 'terminated');
    await s.finish();
});

test('a step out of the main block is refused and the program stays', async t => {
    const s = await session(t, 'failures-step-out');
    const greeting = path.join(EXAMPLES, 'Greeting.pas');
    const initialized = s.dc.waitForEvent('initialized');
    await s.dc.launchRequest({ program: greeting });
    await initialized;
    await s.dc.setBreakpointsRequest({ source: { path: greeting }, breakpoints: [{ line: 24 }] });
    const first = s.nextStop();
    await s.dc.configurationDoneRequest();
    await first;
    const again = await s.step('stepOut');
    assert.equal(again.event, 'stopped');
    assert.match(s.output.console, /"finish" not meaningful in the outermost frame/);
    const r = await s.dc.stackTraceRequest({ threadId: 1 });
    assert.equal(r.body.stackFrames[0].line, 24);
    await assert.rejects(s.dc.pauseRequest({ threadId: 1 }), /pause: the program is not running/);

    const terminated = s.dc.waitForEvent('terminated');
    await s.dc.terminateRequest({});
    await terminated;
    await s.finish();
});

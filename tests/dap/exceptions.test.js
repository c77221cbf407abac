'use strict';
// Exceptions the way an editor meets them: the program stops where it raises one, with
// its class and message, exceptionInfo says what it is, and continue goes on to the
// next raise or the end; a run-time error is an exception stop too; with the
// program's-exceptions filter off, the program's handlers take them unseen.

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const { Session, ENGINE_PROGRAMS } = require('./support');

const program = name => path.join(ENGINE_PROGRAMS, name);

// A session launched to its first stop (or its end), with the exception filters the
// client sets before configurationDone; none sets none and keeps the default.
async function launch(t, name, source, filters) {
    const s = new Session(name);
    t.after(() => s.kill());
    s.dc.on('exited', e => { s.exitCode = e.body.exitCode; });
    await s.start();
    const initialized = s.dc.waitForEvent('initialized');
    const caps = await s.initialize();
    assert.deepEqual(caps.body.exceptionBreakpointFilters.map(f => [f.filter, f.default]),
                     [['exceptions', true]]);
    await s.dc.launchRequest({ program: program(source) });
    await initialized;
    if (filters !== undefined)
        await s.dc.setExceptionBreakpointsRequest({ filters });
    const stop = s.nextStop();
    await s.dc.configurationDoneRequest();
    return { s, stop: await stop };
}

// The stop an exception makes: its event, the program's line on top of the stack and
// what exceptionInfo says.
async function expectException(s, stop, want) {
    assert.equal(stop.event, 'stopped');
    assert.equal(stop.body.reason, 'exception');
    assert.equal(stop.body.text, want.id);
    assert.equal(stop.body.description, want.description);
    const frames = (await s.dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.equal(frames[0].name, want.routine);
    assert.equal(frames[0].line, want.line);
    const info = (await s.dc.exceptionInfoRequest({ threadId: 1 })).body;
    assert.equal(info.exceptionId, want.id);
    assert.equal(info.description, want.message ?? want.description);
    assert.equal(info.breakMode, want.breakMode ?? 'always');
    return frames;
}

// The exited event comes before the terminated one.
function expectEnd(s, stop, code) {
    assert.equal(stop.event, 'terminated');
    assert.equal(s.exitCode, code);
}

test('an exception stops at its raise with its class and message, then runs on', async t => {
    const { s, stop } = await launch(t, 'exceptions-raise', 'Raises.pas', ['exceptions']);
    const frames = await expectException(s, stop, {
        id: 'Exception', routine: 'Boom', line: 10,
        description: "raised exception class Exception with message 'boom: it's broken'",
        message: "boom: it's broken",
    });
    // The raising routine is the one looked at.
    assert.equal((await s.evaluate('Depth', 'watch', { frameId: frames[0].id })).result, '3');
    assert.equal((await s.evaluate('Depth', 'hover', { frameId: undefined })).result, '3');

    await expectException(s, await s.step('continue'), {
        id: 'TObject', routine: 'Raises', line: 21,
        description: 'raised exception class TObject',
    });
    await expectException(s, await s.step('continue'), {
        id: 'EConvertError', routine: 'Raises', line: 25,
        description: "raised exception class EConvertError with message 'second'",
        message: 'second',
    });
    expectEnd(s, await s.step('continue'), 217);
    // The program's output is written to a file, where it comes at its end.
    assert.match(s.output.stdout, /caught boom: it's broken\ncaught an object\n/);
    await s.finish();
});

test('a fault the run-time library makes an exception stops at the faulting line', async t => {
    const { s, stop } = await launch(t, 'exceptions-fault', 'Violation.pas');
    const frames = await expectException(s, stop, {
        id: 'EAccessViolation', routine: 'Poke', line: 13,
        description: "raised exception class EAccessViolation with message 'Access violation'",
        message: 'Access violation',
    });
    assert.deepEqual(frames.map(f => [f.name, f.line]), [['Poke', 13], ['Violation', 18]]);
    const locals = await s.scope(frames[0].id, 'Locals');
    await assert.rejects(s.variables(locals), /unwound the faulting frames/);
    const handler = await s.step('next');
    assert.equal(handler.body.reason, 'step');
    const top = (await s.dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
    assert.equal(top.line, 21);
    await expectException(s, await s.step('continue'), {
        id: 'run-time error 7', routine: 'Violation', line: 23,
        description: 'run-time error 7', breakMode: 'unhandled',
    });
    expectEnd(s, await s.step('continue'), 7);
    await s.finish();
});

test('a run-time error that is no exception is an exception stop too', async t => {
    const { s, stop } = await launch(t, 'exceptions-run-error', 'RangeCheck.pas');
    const frames = await expectException(s, stop, {
        id: 'run-time error 201', routine: 'RangeCheck', line: 12,
        description: 'run-time error 201', breakMode: 'unhandled',
    });
    assert.equal((await s.evaluate('I', 'watch', { frameId: frames[0].id })).result, '5');
    expectEnd(s, await s.step('continue'), 201);
    await s.finish();
});

test('with the filter off the handlers take the exceptions unseen', async t => {
    const { s, stop } = await launch(t, 'exceptions-off', 'Raises.pas', []);
    expectEnd(s, stop, 217);
    assert.match(s.output.stdout, /caught boom: it's broken\ncaught an object\n/);
    await s.finish();
});

test('the filter turned off at a stop holds from there; an unknown one is refused', async t => {
    const { s, stop } = await launch(t, 'exceptions-turned-off', 'Raises.pas');
    assert.equal(stop.body.text, 'Exception');
    await assert.rejects(s.dc.setExceptionBreakpointsRequest({ filters: ['uncaught'] }),
                         /setExceptionBreakpoints: no exception filter 'uncaught'/);
    await s.dc.setExceptionBreakpointsRequest({ filters: [] });
    expectEnd(s, await s.step('continue'), 217);
    assert.match(s.output.stdout, /caught an object/);
    await s.finish();
});

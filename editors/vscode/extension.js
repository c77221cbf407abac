'use strict';
// Lumivex for VS Code: starts lumivex-dap for "lumivex" debug sessions, puts the
// watch list's two commands into the watch view's context menu through the adapter's
// lumivex/watchMenu and lumivex/watchCommand requests, and shows each multiline window
// that the plug-in opens as a read-only document that follows the value.

const vscode = require('vscode');

const WINDOW_SCHEME = 'lumivex-window';
const DATE_TIME = 'Show as TDateTime';
const MULTILINE = 'Show Multiline String';

// The multiline windows by caption, as the last lumivex/window event gave them.
const windows = new Map();
const changed = new vscode.EventEmitter();

function windowUri(caption) {
    return vscode.Uri.from({ scheme: WINDOW_SCHEME, path: `/${caption}` });
}

// The watch's expression, whatever shape the watch view hands the command.
function expressionOf(arg) {
    if (!arg)
        return undefined;
    if (typeof arg === 'string')
        return arg;
    const v = arg.variable || arg.expression || arg;
    return v.evaluateName || v.expression || v.name;
}

// The watch menu's check marks for Expression become the menu's: the context keys
// that choose between the plain and the checked entry.
async function showChecks(session, expression) {
    const r = await session.customRequest('lumivex/watchMenu', { expression });
    const checked = caption => r.items.some(i => i.caption === caption && i.checked);
    await vscode.commands.executeCommand('setContext', 'lumivex.dateTimeChecked', checked(DATE_TIME));
    await vscode.commands.executeCommand('setContext', 'lumivex.multilineChecked', checked(MULTILINE));
}

function watchCommand(caption) {
    return async arg => {
        const session = vscode.debug.activeDebugSession;
        const expression = expressionOf(arg);
        if (!session || session.type !== 'lumivex' || !expression)
            return;
        try {
            await session.customRequest('lumivex/watchCommand', { expression, caption });
            await showChecks(session, expression);
        } catch (e) {
            vscode.window.showErrorMessage(`Lumivex: ${e.message}`);
        }
    };
}

async function onWindow(event) {
    const { caption, text, visible } = event.body;
    const known = windows.has(caption);
    windows.set(caption, text);
    changed.fire(windowUri(caption));
    if (visible && !known) {
        const doc = await vscode.workspace.openTextDocument(windowUri(caption));
        await vscode.window.showTextDocument(doc, { viewColumn: vscode.ViewColumn.Beside,
                                                    preview: false, preserveFocus: true });
    }
}

function activate(context) {
    context.subscriptions.push(
        vscode.debug.registerDebugAdapterDescriptorFactory('lumivex', {
            createDebugAdapterDescriptor() {
                const program = vscode.workspace.getConfiguration('lumivex').get('adapterPath') ||
                                'lumivex-dap';
                return new vscode.DebugAdapterExecutable(program, []);
            },
        }),
        vscode.debug.registerDebugConfigurationProvider('lumivex', {
            resolveDebugConfiguration(folder, config) {
                // F5 on a Pascal file without a launch.json debugs that file.
                if (!config.type && !config.request && !config.name) {
                    const editor = vscode.window.activeTextEditor;
                    if (editor && /\.(pas|pp|dpr|lpr)$/i.test(editor.document.fileName)) {
                        return { type: 'lumivex', request: 'launch', name: 'Debug',
                                 program: editor.document.fileName };
                    }
                }
                return config.program ? config : undefined;
            },
        }),
        vscode.workspace.registerTextDocumentContentProvider(WINDOW_SCHEME, {
            onDidChange: changed.event,
            provideTextDocumentContent: uri => windows.get(uri.path.slice(1)) || '',
        }),
        vscode.debug.onDidReceiveDebugSessionCustomEvent(e => {
            if (e.session.type === 'lumivex' && e.event === 'lumivex/window')
                onWindow(e);
        }),
        vscode.debug.onDidTerminateDebugSession(() => windows.clear()),
        vscode.commands.registerCommand('lumivex.showAsDateTime', watchCommand(DATE_TIME)),
        vscode.commands.registerCommand('lumivex.showAsDateTimeChecked', watchCommand(DATE_TIME)),
        vscode.commands.registerCommand('lumivex.showMultilineString', watchCommand(MULTILINE)),
        vscode.commands.registerCommand('lumivex.showMultilineStringChecked', watchCommand(MULTILINE)),
    );
}

function deactivate() {}

module.exports = { activate, deactivate };

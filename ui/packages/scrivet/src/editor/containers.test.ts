import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from './ScrivetEditor.svelte';
import { containerTitleFromTyped } from './container-title';
import { calloutAccentFor, calloutIconFor } from '../block-specs/callout/callout-style';
import { toggleCollapsedData } from '../block-specs/toggle/toggle-state';
import { containerTurnIntoCommands } from '../block-specs/container-commands';
import { MarkdownEditor } from './markdown-editor.svelte';
import { FocusCoordinator } from './focus-coordinator.svelte';
import { editorCommandsToMenuItems, getCommandsForSurface, openEditorCommandMenu, type CommandContext } from './commands';
import { ContextMenuManager } from 'brenmoor-ui';

afterEach(cleanup);

function open(value: string) {
	const changes: string[] = [];
	const view = render(ScrivetEditor, { value, onchange: (s: string) => changes.push(s) });
	return { ...view, last: () => changes[changes.length - 1] ?? value };
}

describe('callouts and toggles in the editor', () => {
	it('the type chooser marks the current type and stores the picked one', async () => {
		const { getByRole, getAllByRole, last } = open('> [!INFO] Heads up\n> body line\n\nafter\n');
		await fireEvent.click(getByRole('button', { name: 'Change callout type' }));
		const items = getAllByRole('menuitemradio');
		expect(items.map((i) => i.textContent?.trim())).toEqual(['Note', 'Tip', 'Important', 'Warning', 'Caution', 'Success', 'Error']);
		expect(getByRole('menuitemradio', { checked: true }).textContent?.trim()).toBe('Note');
		await fireEvent.click(getByRole('menuitemradio', { name: 'Warning' }));
		await waitFor(() => expect(last()).toBe('> [!warning] Heads up\n> body line\n\nafter\n'));
	});

	it.each([
		['at the top level', '+++ Details\nhidden\n+++\n', '+++- Details\nhidden\n+++\n'],
		['inside a callout', '> [!note] T\n> +++ Details\n> hidden\n> +++\n\nafter\n', '> [!note] T\n> +++- Details\n> hidden\n> +++\n\nafter\n']
	])('the chevron of a toggle %s writes the folded state into the opener and back, body unchanged', async (_where, value, folded) => {
		const { getByRole, getAllByRole, last } = open(value);
		expect(getAllByRole('textbox', { name: 'Paragraph' }).map((t) => t.textContent)).toContain('hidden');
		await fireEvent.click(getByRole('button', { name: 'Collapse' }));
		await waitFor(() => expect(last()).toBe(folded));
		await fireEvent.click(getByRole('button', { name: 'Expand' }));
		await waitFor(() => expect(last()).toBe(value));
	});

	it('a changed title is stored on blur; Enter in it opens a first body row', async () => {
		const { getByRole, getAllByRole, last } = open('+++ Old\n+++\n');
		getByRole('button', { name: 'Empty toggle. Click or drop blocks inside.' });
		const title = getByRole('textbox', { name: 'Toggle title' });
		expect(title.textContent).toBe('Old');
		title.focus();
		title.textContent = '  New\ntitle ';
		await fireEvent.blur(title);
		await waitFor(() => expect(last()).toBe('+++ New title\n+++\n'));
		title.focus();
		await fireEvent.keyDown(title, { key: 'Enter' });
		await waitFor(() => expect(getAllByRole('textbox', { name: 'Paragraph' }).length).toBe(1));
	});

	it('a quote edits its own text in a surface inside one bar', () => {
		const { getAllByRole, container } = open('> first\n> second\n');
		expect(getAllByRole('textbox', { name: 'Blockquote' }).map((t) => t.textContent)).toEqual(['first', 'second']);
		expect(container.querySelectorAll('blockquote.md-blockquote--continued').length).toBe(1);
	});
});

describe('the host value', () => {
	it('an edit stays while the host has not fed the value back yet, and a new value replaces it', async () => {
		const { getByRole, rerender, last } = open('+++ T\n+++\n');
		await fireEvent.click(getByRole('button', { name: 'Collapse' }));
		await waitFor(() => expect(last()).toBe('+++- T\n+++\n'));
		await new Promise((r) => setTimeout(r, 30));
		expect(getByRole('button', { name: 'Expand' }).getAttribute('aria-expanded')).toBe('false');
		await rerender({ value: '+++ Other\n+++\n' });
		await waitFor(() => expect(getByRole('textbox', { name: 'Toggle title' }).textContent).toBe('Other'));
	});
});

describe('container rules', () => {
	it.each([
		['info', 'brenmoor-mono:circle-info', 'var(--option-blue, #3b82f6)'],
		['NOTE', 'brenmoor-mono:circle-info', 'var(--option-blue, #3b82f6)'],
		['danger', 'brenmoor-mono:circle-error', 'var(--semantic-error, #ef4444)'],
		['custom', 'brenmoor-mono:circle-help', 'var(--border-emphasis, #8888)']
	])('callout type %s: icon %s, bar %s', (type, icon, bar) => {
		expect(calloutIconFor(type)).toBe(icon);
		expect(calloutAccentFor(type).bar).toBe(bar);
	});

	it('titles turn line breaks into spaces and are trimmed; collapsed is stored as true or absent', () => {
		expect(containerTitleFromTyped(' a\r\nb\nc ')).toBe('a b c');
		expect(toggleCollapsedData({ title: 't', startLineIndex: 0 }, true)).toEqual({ title: 't', startLineIndex: 0, collapsed: true });
		expect(toggleCollapsedData({ title: 't', startLineIndex: 0, collapsed: true }, false)).toEqual({ title: 't', startLineIndex: 0 });
	});

	it('offers each kind its own conversions first and enables them by the children', () => {
		const focus = new FocusCoordinator(() => {});
		const editor = new MarkdownEditor(focus);
		focus.attach(editor);
		editor.setSource('> [!note] T\n> ```\n> x\n> ```\n');
		const b = editor.document.blocks[0];
		const ctx: CommandContext = { editor, blockId: b.id, blockType: 'callout', blockSynthetic: false, canMoveUp: false, canMoveDown: false, isNested: false };
		const cmds = containerTurnIntoCommands('Callout');
		expect(cmds.slice(0, 3).map((c) => c.id)).toEqual(['turnIntoBlockquoteFromCallout', 'turnIntoToggleFromCallout', 'turnIntoParagraphFromCallout']);
		const enabled = Object.fromEntries(cmds.map((c) => [c.label, c.isEnabled(ctx)]));
		expect(enabled).toMatchObject({ Blockquote: true, Toggle: true, Paragraph: true, 'Heading 2': false, Divider: false, 'Bullet list': true });
		expect(cmds.every((c) => !c.isEnabled({ ...ctx, blockSynthetic: true }))).toBe(true);
	});
});

describe('command menu items', () => {
	it('separates groups, folds turn-into into one submenu with disabled rows, lists only usable inline commands, and reports the choice', () => {
		const focus = new FocusCoordinator(() => {});
		const editor = new MarkdownEditor(focus);
		focus.attach(editor);
		editor.setSource('> [!note] T\n> body\n\nafter\n');
		const b = editor.document.blocks[0];
		const ctx: CommandContext = { editor, blockId: b.id, blockType: 'callout', blockSynthetic: false, canMoveUp: false, canMoveDown: true, isNested: false };
		const chosen: string[] = [];
		const items = editorCommandsToMenuItems(getCommandsForSurface('blockMenu', ctx, [containerTurnIntoCommands('Callout')]), ctx, (c) => chosen.push(c.id));
		expect(items.map((i) => (i.type === 'separator' ? '|' : i.label))).toEqual(['Duplicate', 'Delete', 'Move up', 'Move down', '|', 'Turn into']);
		const up = items.find((i) => i.type === 'action' && i.id === 'moveBlockUp');
		expect(up).toMatchObject({ disabled: true, icon: 'brenmoor-mono:arrow-up', shortcut: 'Alt+Shift+ArrowUp' });
		const sub = items.find((i) => i.type === 'submenu');
		expect(sub).toMatchObject({ icon: 'brenmoor-mono:arrows-convert' });
		const rows = (sub as { items: { id: string; disabled?: boolean; icon?: string }[] }).items;
		expect(rows.find((r) => r.id === 'turnIntoHeading2FromCallout')?.disabled).toBe(true);
		expect(rows.find((r) => r.id === 'turnIntoToggleFromCallout')).toMatchObject({ disabled: false, icon: 'brenmoor-mono:circle-chevron-right' });
		const toToggle = rows.find((r) => r.id === 'turnIntoToggleFromCallout') as unknown as { action: () => void };
		toToggle.action();
		expect(chosen).toEqual(['turnIntoToggleFromCallout']);
		expect(editor.source.startsWith('+++ T\n')).toBe(true);
	});

	it('closes on a scroll and tells whether a command ran', () => {
		const focus = new FocusCoordinator(() => {});
		const editor = new MarkdownEditor(focus);
		focus.attach(editor);
		editor.setSource('one\n');
		const ctx: CommandContext = { editor, blockId: editor.document.blocks[0].id, blockType: 'paragraph', blockSynthetic: false, canMoveUp: false, canMoveDown: false, isNested: false };
		const api = new ContextMenuManager();
		const closed: boolean[] = [];
		openEditorCommandMenu(api, { x: 10, y: 20 }, getCommandsForSurface('blockMenu', ctx, []), ctx, (c) => closed.push(c));
		expect(api.state).toMatchObject({ x: 10, y: 20, ariaLabel: 'Block menu' });
		window.dispatchEvent(new Event('scroll'));
		expect(api.state).toBe(null);
		expect(closed).toEqual([false]);
	});
});

// A menu reads its items again whenever state they read changes: a mounted editor row keeps its
// component, and what is typed in it, until its props change.
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { ContextMenuHost, ContextMenuManager, type MenuItem } from 'brenmoor-ui';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import OptionListPanel from './OptionListPanel.svelte';
import { mountedMenuItem } from './mounted-menu-item';

afterEach(() => {
	cleanup();
	document.body.innerHTML = '';
});

describe('mountedMenuItem', () => {
	it('keeps the typed text when the menu reads its items again, and mounts anew for other props', async () => {
		const api = new ContextMenuManager();
		render(ContextMenuHost, { props: { api } });
		const counter = $state({ reads: 0, type: 'select' });
		const onCreate = async () => undefined;
		const none: never[] = [];
		const items = (): MenuItem[] => {
			void counter.reads;
			return [mountedMenuItem('options-test', 'Options', OptionListPanel, { options: none, type: counter.type, onCreate })];
		};
		api.open(items, 10, 10);
		flushSync();
		await tick();
		const field = () => document.querySelector<HTMLInputElement>('input[aria-label="Search or create..."]')!;
		const first = field();
		await fireEvent.input(first, { target: { value: 'Urgent' } });
		counter.reads++;
		flushSync();
		await tick();
		expect(field()).toBe(first);
		expect(field().value).toBe('Urgent');
		counter.type = 'status';
		flushSync();
		await tick();
		expect(field()).not.toBe(first);
	});
});

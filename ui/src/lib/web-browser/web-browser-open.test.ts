// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { CenterOperations } from '$lib/layout/center/center-operations.svelte';
import { ModuleManager } from '$lib/layout/modules/module-manager.svelte';
import { fakeRegistry } from '$lib/layout/testing/fakes';
import { WebBrowserHost } from './web-browser-host';
import { WebBrowserOpener } from './web-browser-open';
import { webBrowserModuleProvider } from './web-browser-plugin';
import { WebBrowserSessions } from './web-browser-sessions.svelte';

const BROWSER = 'quorex.module.browser';

function setup() {
	const registry = fakeRegistry([webBrowserModuleProvider]);
	const docks = new ModuleManager({ invoke: async <T,>() => null as T, registry });
	let saves = 0;
	const center = new CenterOperations({
		registry,
		modules: docks,
		scheduleLayoutSave: () => void saves++,
		requestFrame: () => 0,
		cancelFrame: () => {}
	});
	const external: string[] = [];
	const host = new WebBrowserHost(
		{ invoke: async <T,>() => null as T, listen: async () => () => {}, openExternal: async () => undefined },
		new WebBrowserSessions()
	);
	const opener = new WebBrowserOpener({ docks, center, openExternal: async (url) => void external.push(url) }, host);
	const browserTabs = () => center.tabsArray.filter((t) => t.moduleInstance?.type === BROWSER);
	return { docks, center, opener, external, browserTabs, saves: () => saves };
}

describe('opening web pages', () => {
	it('opens a new empty browser each time: empty browsers never count as the same page', async () => {
		const t = setup();
		await t.opener.openEmpty();
		await t.opener.openEmpty();
		expect(t.browserTabs().map((tab) => tab.moduleInstance!.state)).toEqual([
			{ url: '', title: '' },
			{ url: '', title: '' }
		]);
		expect(t.center.activeTab).toBe(t.browserTabs()[1]);
	});

	it('opens a typed address once and focuses the tab showing it afterwards', async () => {
		const t = setup();
		await t.opener.openUserAuthoredUrl(' example.test ');
		await t.opener.openEmpty();
		await t.opener.openUserAuthoredUrl('https://example.test');
		expect(t.browserTabs()).toHaveLength(2);
		const [shown] = t.browserTabs();
		expect(shown.moduleInstance!.state).toEqual({ url: 'https://example.test', title: '' });
		expect(t.center.activeTab).toBe(shown);
	});

	it('reveals a docked browser already showing the address instead of opening a tab', async () => {
		const t = setup();
		const docked = t.docks.addModule('bottom', 'browser', { state: { url: 'https://d.test/', title: 'D' } });
		t.docks.addModule('bottom', 'browser', { state: { url: '', title: '' } });
		t.docks.setPanelCollapsed('bottom', true);
		await t.opener.openUserAuthoredUrl('https://d.test/');
		expect(t.browserTabs()).toHaveLength(0);
		expect(t.docks.layout.panels.bottom.collapsed).toBe(false);
		const group = t.docks.findModule(docked.id)!.groupId;
		expect(t.docks.layout.panels.bottom.groups.find((g) => g.id === group)!.activeModuleId).toBe(docked.id);
	});

	it('hands mail and telephone addresses to the system and ignores what is no address', async () => {
		const t = setup();
		for (const text of ['mailto:a@b.test', 'tel:+1', 'file:///etc', '   ', 'two words']) await t.opener.openUserAuthoredUrl(text);
		expect(t.external).toEqual(['mailto:a@b.test', 'tel:+1']);
		expect(t.browserTabs()).toHaveLength(0);
	});
});

describe('storing reported pages', () => {
	it('writes a docked instance through the dock manager and a center tab with a Layout save', async () => {
		const t = setup();
		const docked = t.docks.addModule('left', 'browser', { state: { url: 'https://a/', title: 'Kept' } });
		await t.opener.openEmpty();
		const tab = t.browserTabs()[0];
		const before = t.saves();

		t.opener.writeState(docked.id, 'https://b/', '');
		expect(t.docks.findModule(docked.id)!.instance.state).toEqual({ url: 'https://b/', title: 'Kept' });
		expect(t.saves()).toBe(before);

		t.opener.writeState(tab.moduleInstance!.id, 'https://c/', 'C');
		t.opener.writeState(tab.moduleInstance!.id, 'about:blank', '');
		expect(tab.moduleInstance!.state).toEqual({ url: '', title: 'C' });
		expect(tab.displayName).toBe('C');
		expect(t.saves()).toBe(before + 2);

		t.opener.writeState('nowhere', 'https://x/', 'X');
		expect(t.saves()).toBe(before + 2);
	});
});

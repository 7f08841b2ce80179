// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { activeTerminalTab, TerminalModuleManager, terminalTabLabel } from './terminal-module-manager';

function fakeSessions() {
	const log: string[] = [];
	let next = 0;
	const sessions = {
		spawn: vi.fn(async (instance: string, cwd: string) => {
			const id = `s${++next}`;
			log.push(`spawn ${id} ${instance} ${cwd}`);
			return id;
		}),
		kill: vi.fn(async (id: string) => void log.push(`kill ${id}`)),
		killByModuleInstance: vi.fn(async (instance: string) => void log.push(`kill all ${instance}`))
	};
	let tab = 0;
	return { sessions, log, manager: new TerminalModuleManager(sessions, () => `t${++tab}`) };
}

describe('TerminalModuleManager', () => {
	it.each([
		['/home/user/projects', 'projects'],
		['/home/user/', 'user'],
		['/', '/']
	])('labels a tab in %s as %s', (cwd, label) => {
		expect(terminalTabLabel(cwd)).toBe(label);
	});

	it('makes one first tab however often the module mounts', async () => {
		const { manager, sessions } = fakeSessions();
		await Promise.all([manager.ensureInitialTab('m', '/a'), manager.ensureInitialTab('m', '/a')]);
		await manager.ensureInitialTab('m', '/a');
		expect(sessions.spawn).toHaveBeenCalledTimes(1);
		expect(manager.getState('m').tabs).toEqual([{ id: 't1', sessionId: 's1', label: 'a', cwd: '/a' }]);
	});

	it('spawns a replacement before it ends the last tab, so the module is never empty', async () => {
		const { manager, log } = fakeSessions();
		await manager.createTab('m', '/a');
		await manager.closeTab('m', 't1', '/b');
		expect(log).toEqual(['spawn s1 m /a', 'spawn s2 m /b', 'kill s1']);
		expect(manager.getState('m')).toEqual({ tabs: [{ id: 't2', sessionId: 's2', label: 'b', cwd: '/b' }], activeTabId: 't2' });
	});

	it('closing the active one of several tabs activates the first left; unknown tabs are ignored', async () => {
		const { manager, log } = fakeSessions();
		for (const cwd of ['/a', '/b', '/c']) await manager.createTab('m', cwd);
		expect(activeTerminalTab(manager.getState('m'))?.id).toBe('t3');
		manager.setActiveTab('m', 'nope');
		expect(manager.getState('m').activeTabId).toBe('t3');
		await manager.closeTab('m', 't3', '/x');
		expect(manager.getState('m').tabs.map((t) => t.id)).toEqual(['t1', 't2']);
		expect(manager.getState('m').activeTabId).toBe('t1');
		manager.setActiveTab('m', 't2');
		await manager.closeTab('m', 't1', '/x');
		expect(manager.getState('m').activeTabId).toBe('t2');
		expect(log.filter((l) => l.startsWith('kill'))).toEqual(['kill s3', 'kill s1']);
	});

	it('a failed spawn leaves the tabs as they were', async () => {
		const { manager, sessions } = fakeSessions();
		await manager.createTab('m', '/a');
		const refused = 'Failed to spawn shell: No such file or directory (os error 2)';
		sessions.spawn.mockRejectedValueOnce(refused).mockRejectedValueOnce(refused);
		await expect(manager.createTab('m', '/gone')).rejects.toMatch('Failed to spawn shell');
		await expect(manager.closeTab('m', 't1', '/gone')).rejects.toMatch('Failed to spawn shell');
		expect(manager.getState('m').tabs.map((t) => t.sessionId)).toEqual(['s1']);
	});

	it('removing the instance ends its sessions and forgets its tabs', async () => {
		const { manager, log } = fakeSessions();
		await manager.createTab('m', '/a');
		await manager.destroyInstance('m');
		expect(log.at(-1)).toBe('kill all m');
		expect(manager.getState('m').tabs).toEqual([]);
	});
});

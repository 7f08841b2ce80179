// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { workspaceCommandProvider } from './index';
import { fakeHost, fakePane, file, folder, parentRow } from '../test-support';
import type { BuiltinCommandContext } from '../types';

function setup(reply: unknown) {
	const pane = fakePane([]);
	const host = fakeHost(pane);
	host.replies.discover_workspaces_under_home_cmd = reply;
	const dialog = { close: vi.fn() };
	const discovery = { openProgress: vi.fn(() => dialog), mergeDiscoveredWorkspacePaths: vi.fn() };
	host.workspaceDiscovery = discovery;
	const refresh = workspaceCommandProvider(host).commands.find((c) => c.id === 'core.collection.refreshWorkspaces')!;
	return { host, pane, dialog, discovery, run: () => refresh.action({ pane, selectedFiles: [], targetFile: null } as never) };
}

describe('workspace commands', () => {
	it('merges the scan’s folders into the pane and closes the dialog', async () => {
		const s = setup(['/home/ann/notes']);
		await s.run();
		const scanId = (s.discovery.openProgress.mock.calls[0] as unknown[])[0];
		expect(s.host.calls).toEqual([{ name: 'discover_workspaces_under_home_cmd', args: { scanId } }]);
		expect(s.discovery.mergeDiscoveredWorkspacePaths).toHaveBeenCalledWith(s.pane, ['/home/ann/notes']);
		expect(s.dialog.close).toHaveBeenCalled();
		expect(s.host.dialogs.alert).not.toHaveBeenCalled();
	});

	it.each([
		['a stopped scan closes without an alert', 'cancelled', undefined],
		['a failed scan closes, then alerts', 'Failed to read /home/ann: Permission denied (os error 13)', 'Failed to read /home/ann: Permission denied (os error 13)']
	])('%s', async (_name, failure, alerted) => {
		const s = setup(new Error(failure));
		await s.run();
		expect(s.dialog.close).toHaveBeenCalled();
		const alerts = (s.host.dialogs.alert as ReturnType<typeof vi.fn>).mock.calls;
		expect(alerts).toEqual(alerted ? [[{ title: 'Refresh Workspaces Failed', message: alerted }]] : []);
	});

	it('offers Open Page and Refresh Workspaces only once their features fill the hooks', async () => {
		const host = fakeHost(fakePane([]));
		const [openPage, refresh] = workspaceCommandProvider(host).commands;
		const ctx = (target: BuiltinCommandContext['targetFile']) => ({ targetFile: target }) as BuiltinCommandContext;
		expect([openPage.when!(ctx(file('a.md'))), refresh.when!(ctx(null))]).toEqual([false, false]);
		const openPageForFile = vi.fn(async () => true);
		host.workspacePages = { isPageActionTarget: () => true, openPageForFile };
		expect([file('a.md'), folder('docs'), parentRow()].map((e) => openPage.when!(ctx(e)))).toEqual([true, true, false]);
		await openPage.action({ ...ctx(file('a.md')), pane: host.activePane() } as never);
		expect(openPageForFile).toHaveBeenCalledWith(host.activePane(), file('a.md'));
	});
});

import { cleanup, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
const setting = vi.fn();
vi.mock('$lib/core/bridge', async (original) => ({ ...(await original<object>()), invoke: (...args: unknown[]) => invoke(...args) }));
vi.mock('../shared/plugin-setting', () => ({ readPluginSetting: (...args: unknown[]) => setting(...args), openSafeLink: vi.fn() }));
vi.mock('../folder/FolderPreview.svelte', async () => ({ default: (await import('$lib/preview/testing/FakeSurface.svelte')).default }));
import GitFolderPreview from './GitFolderPreview.svelte';

const folder = { name: 'tools', path: '/src/tools/', is_dir: true, is_file: false };
const repo = (remote: string | null, status = { modified: 1, untracked: 0, staged: 0 }) => (name: string) => {
	if (name === 'get_git_info_cmd') return Promise.resolve({ is_git_repo: true, branch: null, remote_url: remote, status });
	if (name === 'get_package_info_cmd') return Promise.resolve(null);
	return Promise.resolve({ languages: [], total_bytes: 0 });
};

describe('the git repository preview', { timeout: 30_000 }, () => {
	afterEach(cleanup);

	it('shows branch, changes and the remote, and loads no avatar until the setting allows it', async () => {
		invoke.mockImplementation(repo('git@github.com:octo/tools.git'));
		setting.mockReturnValue(false);
		const { container } = render(GitFolderPreview, { file: folder });
		await screen.findByText('detached');
		expect(invoke).toHaveBeenCalledWith('get_git_info_cmd', { path: '/src/tools' });
		expect(screen.getByText('1 file')).toBeTruthy();
		expect(screen.getByText('github.com/octo/tools').getAttribute('href')).toBe('https://github.com/octo/tools');
		expect(container.querySelector('img')).toBeNull();
		cleanup();
		setting.mockReturnValue(true);
		const again = render(GitFolderPreview, { file: folder });
		await screen.findByText('detached');
		expect(again.container.querySelector('img')?.getAttribute('src')).toBe('https://github.com/octo.png?size=128');
	});

	it('shows a remote carrying credentials without them and unlinked', async () => {
		invoke.mockImplementation(repo('https://me:token@example.org/team/app.git', { modified: 0, untracked: 0, staged: 0 }));
		setting.mockReturnValue(true);
		const { container } = render(GitFolderPreview, { file: folder });
		await screen.findByText('Clean working tree');
		expect(container.textContent).not.toContain('token');
		expect(screen.getByText('example.org/team/app').closest('a')).toBeNull();
	});

	it('names a failed request', async () => {
		invoke.mockRejectedValue('git is not installed');
		render(GitFolderPreview, { file: folder });
		await screen.findByText('Failed to load info');
		expect(screen.getByText('git is not installed')).toBeTruthy();
	});
});

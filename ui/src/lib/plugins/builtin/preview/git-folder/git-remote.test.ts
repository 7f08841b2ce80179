// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { languageSize, ownerAvatarUrl, remoteDisplay, scriptChips } from './git-remote';

describe('git remote display', () => {
	it.each([
		['git@github.com:octo/tools.git', 'github.com/octo/tools', 'https://github.com/octo/tools'],
		['git@example.org:team/app', 'example.org/team/app', 'https://example.org/team/app'],
		['https://github.com/octo/tools.git', 'github.com/octo/tools', 'https://github.com/octo/tools'],
		['http://git.local/a/b', 'git.local/a/b', 'http://git.local/a/b'],
		['https://user:secret@github.com/octo/tools.git', 'github.com/octo/tools', null],
		['https://token@example.org/a/b', 'example.org/a/b', null],
		['ssh://deploy:pw@host.example/srv/repo.git', 'ssh://host.example/srv/repo.git', null],
		['/srv/git/repo.git', '/srv/git/repo.git', null],
		['javascript:alert(1)', 'javascript:alert(1)', null],
		['https://example.org/only-one', 'https://example.org/only-one', null]
	])('%s reads %s', (remote, text, href) => {
		expect(remoteDisplay(remote)).toMatchObject({ text, href });
	});

	it('offers an owner avatar only on the two known hosts', () => {
		expect(ownerAvatarUrl(remoteDisplay('git@github.com:octo/tools.git'))).toBe('https://github.com/octo.png?size=128');
		expect(ownerAvatarUrl(remoteDisplay('https://codeberg.org/forge/app'))).toBe('https://codeberg.org/forge.png?size=128');
		expect(ownerAvatarUrl(remoteDisplay('https://example.org/a/b'))).toBeNull();
	});

	it('writes sizes and script chips', () => {
		expect([languageSize(512), languageSize(1536), languageSize(3.25 * 1024 * 1024)]).toEqual(['512 B', '1.5 KB', '3.3 MB']);
		const eleven = Array.from({ length: 11 }, (_, i) => `s${i}`);
		expect(scriptChips(eleven)).toEqual({ shown: eleven.slice(0, 8), more: '+3 more' });
		expect(scriptChips(['a']).more).toBeNull();
	});
});

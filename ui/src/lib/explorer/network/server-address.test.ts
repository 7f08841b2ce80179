// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatServerAddress, parseServerAddress } from './server-address';

describe('server addresses', () => {
	it.each([
		['smb://NAS.local/Media/', { host: 'NAS.local', share: 'Media' }],
		['  CIFS://nas/a/b  ', { host: 'nas', share: 'a/b' }],
		['smb://nas', { host: 'nas', share: '' }],
		['\\\\nas\\media\\photos', { host: 'nas', share: 'media/photos' }],
		['nas:8445/media', { host: 'nas', port: 8445, share: 'media' }],
		['nas:0/media', { host: 'nas:0', share: 'media' }],
		['nas:99999/media', { host: 'nas:99999', share: 'media' }],
		['[fe80::1]:445/media', { host: 'fe80::1', port: 445, share: 'media' }],
		['smb://[fe80::1]/media', { host: 'fe80::1', share: 'media' }],
		['[fe80::1/media', { host: '[fe80::1', share: 'media' }],
		['nas', { host: 'nas', share: '' }],
		['nas/', { host: 'nas/', share: '' }],
		['/media', { host: '/media', share: '' }],
		['', { host: '', share: '' }]
	])('reads %j', (text, expected) => expect(parseServerAddress(text)).toEqual(expected));

	it.each([
		['NAS.local', 'Media', undefined, 'smb://NAS.local/Media'],
		[' nas ', '/a/b/ ', 445, 'smb://nas/a/b'],
		['nas', 'media', 8445, 'smb://nas:8445/media']
	])('writes %s %s %s as %s', (host, share, port, text) => expect(formatServerAddress(host, share, port)).toBe(text));
});

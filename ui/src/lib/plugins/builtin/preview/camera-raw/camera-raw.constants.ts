// The camera-RAW file kinds, the same list as the core's.
export const CAMERA_RAW_PLUGIN_ID = 'quorex.camera-raw';

export const CAMERA_RAW_EXTENSIONS = [
	'raw', 'dng', 'cr2', 'cr3', 'crw', 'nef', 'nrw', 'arw', 'srf', 'sr2', 'orf', 'rw2', 'raf', 'pef',
	'ptx', 'rwl', 'srw', 'x3f', 'dcr', 'kdc', '3fr', 'fff', 'iiq', 'mef', 'mrw', 'erf', 'mos', 'bay'
];

export const CAMERA_RAW_MIME_TYPES = [
	'image/x-raw',
	'image/x-adobe-dng',
	'image/x-canon-cr2',
	'image/x-canon-cr3',
	'image/x-canon-crw',
	'image/x-nikon-nef',
	'image/x-nikon-nrw',
	'image/x-sony-arw',
	'image/x-sony-srf',
	'image/x-sony-sr2',
	'image/x-olympus-orf',
	'image/x-panasonic-rw2',
	'image/x-fuji-raf',
	'image/x-pentax-pef',
	'image/x-leica-rwl',
	'image/x-samsung-srw',
	'image/x-sigma-x3f',
	'image/x-kodak-dcr',
	'image/x-hasselblad-3fr',
	'image/x-phaseone-iiq',
	'image/x-mamiya-mef',
	'image/x-minolta-mrw',
	'image/x-epson-erf'
];

export function matchesCameraRawExtension(name: string): boolean {
	const dot = name.lastIndexOf('.');
	if (dot < 0) return false;
	return CAMERA_RAW_EXTENSIONS.includes(name.slice(dot + 1).toLowerCase());
}

// A binary glTF whose one mesh is Draco-compressed (KHR_draco_mesh_compression), encoded with
// the same Draco release the interface decodes with.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { createEncoderModule } = createRequire(path.join(here, '../../ui/package.json'))('draco3dgltf');

/** A .glb of the mesh given by its positions (x, y, z per point) and triangle indices. */
export async function dracoGlb(positions, indices) {
	const draco = await createEncoderModule({});
	const builder = new draco.MeshBuilder();
	const mesh = new draco.Mesh();
	builder.AddFacesToMesh(mesh, indices.length / 3, new Uint32Array(indices));
	const position = builder.AddFloatAttributeToMesh(mesh, draco.POSITION, positions.length / 3, 3, new Float32Array(positions));
	const encoder = new draco.Encoder();
	encoder.SetEncodingMethod(draco.MESH_EDGEBREAKER_ENCODING);
	const out = new draco.DracoInt8Array();
	const length = encoder.EncodeMeshToDracoBuffer(mesh, out);
	if (!(length > 0)) throw new Error('Draco encoding failed');
	const compressed = Buffer.alloc(length);
	for (let i = 0; i < length; i++) compressed[i] = out.GetValue(i);
	for (const object of [out, encoder, mesh, builder]) draco.destroy(object);

	const min = [0, 1, 2].map((axis) => Math.min(...positions.filter((_, i) => i % 3 === axis)));
	const max = [0, 1, 2].map((axis) => Math.max(...positions.filter((_, i) => i % 3 === axis)));
	const padded = Buffer.concat([compressed, Buffer.alloc((4 - (length % 4)) % 4)]);
	const json = {
		asset: { version: '2.0' },
		extensionsUsed: ['KHR_draco_mesh_compression'],
		extensionsRequired: ['KHR_draco_mesh_compression'],
		scene: 0,
		scenes: [{ nodes: [0] }],
		nodes: [{ mesh: 0 }],
		meshes: [{ primitives: [{ attributes: { POSITION: 0 }, indices: 1, mode: 4, extensions: { KHR_draco_mesh_compression: { bufferView: 0, attributes: { POSITION: position } } } }] }],
		accessors: [
			{ componentType: 5126, count: positions.length / 3, type: 'VEC3', min, max },
			{ componentType: 5125, count: indices.length, type: 'SCALAR' }
		],
		bufferViews: [{ buffer: 0, byteOffset: 0, byteLength: length }],
		buffers: [{ byteLength: padded.length }]
	};
	let text = Buffer.from(JSON.stringify(json));
	text = Buffer.concat([text, Buffer.alloc((4 - (text.length % 4)) % 4, 0x20)]);
	const chunk = (type, data) => {
		const head = Buffer.alloc(8);
		head.writeUInt32LE(data.length, 0);
		head.writeUInt32LE(type, 4);
		return Buffer.concat([head, data]);
	};
	const body = Buffer.concat([chunk(0x4e4f534a, text), chunk(0x004e4942, padded)]);
	const header = Buffer.alloc(12);
	header.writeUInt32LE(0x46546c67, 0);
	header.writeUInt32LE(2, 4);
	header.writeUInt32LE(12 + body.length, 8);
	return Buffer.concat([header, body]);
}
